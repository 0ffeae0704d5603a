#pragma once

#include <memory>
#include <string>

#include "nme/events/Event.h"

namespace q3d::animators {
class AnimatorBase;
}

namespace q3d::events {

// Dispatched by an animator on itself when it starts, stops, or a looping
// clip completes a cycle. The animator keeps its event objects, so an
// event holds it weakly.
class AnimatorEvent : public nme::events::Event {
  QN_OBJECT(AnimatorEvent)
 public:
  static constexpr const char* START = "start";
  static constexpr const char* STOP = "stop";
  static constexpr const char* CYCLE_COMPLETE = "cycle_complete";

  explicit AnimatorEvent(std::string type = std::string(), const std::shared_ptr<animators::AnimatorBase>& animator = nullptr);

  std::shared_ptr<animators::AnimatorBase> get_animator() const { return _animator.lock(); }
  nme::events::EventPtr clone() const override;

 private:
  std::weak_ptr<animators::AnimatorBase> _animator;
};

using AnimatorEventPtr = std::shared_ptr<AnimatorEvent>;

}  // namespace q3d::events
