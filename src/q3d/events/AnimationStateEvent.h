#pragma once

#include <memory>
#include <string>

#include "nme/events/Event.h"

namespace q3d::animators {
class IAnimator;
using IAnimatorPtr = std::shared_ptr<IAnimator>;
}
namespace q3d::animators::nodes {
class AnimationNodeBase;
using AnimationNodeBasePtr = std::shared_ptr<AnimationNodeBase>;
}

namespace q3d::animators::states {
class AnimationStateBase;
}

namespace q3d::events {

// Dispatched by an animation node: a clip that does not loop reached its
// end ("playbackComplete"), or a transition is over ("transitionComplete").
// States keep their event objects, so an event holds the animator and the
// state weakly.
class AnimationStateEvent : public nme::events::Event {
  QN_OBJECT(AnimationStateEvent)
 public:
  using StatePtr = std::shared_ptr<animators::states::AnimationStateBase>;

  static constexpr const char* PLAYBACK_COMPLETE = "playbackComplete";
  static constexpr const char* TRANSITION_COMPLETE = "transitionComplete";

  explicit AnimationStateEvent(std::string type = std::string(), const animators::IAnimatorPtr& animator = nullptr,
                               const StatePtr& animationState = nullptr,
                               animators::nodes::AnimationNodeBasePtr animationNode = nullptr);

  animators::IAnimatorPtr get_animator() const { return _animator.lock(); }
  StatePtr get_animationState() const { return _animationState.lock(); }
  const animators::nodes::AnimationNodeBasePtr& get_animationNode() const { return _animationNode; }
  nme::events::EventPtr clone() const override;

 private:
  std::weak_ptr<animators::IAnimator> _animator;
  std::weak_ptr<animators::states::AnimationStateBase> _animationState;
  animators::nodes::AnimationNodeBasePtr _animationNode;
};

using AnimationStateEventPtr = std::shared_ptr<AnimationStateEvent>;

}  // namespace q3d::events
