/*
 * Builds, copies and binds an animator's start, stop and cycle events, which neither bubble nor
 * can be cancelled. The animator is held weakly, so a kept event can outlive it.
 */
#include "q3d/events/AnimatorEvent.h"

#include "q3d/animators/AnimatorBase.h"
#include "rt/Bind.h"

namespace q3d::events {

AnimatorEvent::AnimatorEvent(std::string type, const std::shared_ptr<animators::AnimatorBase>& animator)
    : Event(std::move(type), false, false), _animator(animator) {}

// A clone made after the animator is gone carries a null animator.
nme::events::EventPtr AnimatorEvent::clone() const { return std::make_shared<AnimatorEvent>(type, _animator.lock()); }

QN_REGISTER_CLASS(AnimatorEvent, "q3d.events.AnimatorEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, std::shared_ptr<animators::AnimatorBase>>(rt::declared, rt::declared);
  c.prop("animator", &AnimatorEvent::get_animator);
  c.constants({{"START", AnimatorEvent::START},
               {"STOP", AnimatorEvent::STOP},
               {"CYCLE_COMPLETE", AnimatorEvent::CYCLE_COMPLETE}});
}

}  // namespace q3d::events
