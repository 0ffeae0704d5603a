/*
 * Builds, copies and binds the event that links an animation node with the state and animator it
 * played for. Animator and state are stored weakly and the node strongly, so either of the first
 * two can read as null later while the node stays reachable.
 */
#include "q3d/events/AnimationStateEvent.h"

#include "q3d/animators/states/AnimationStateBase.h"
#include "rt/Bind.h"

namespace q3d::events {

// The two false flags make the event neither bubble nor cancelable.
AnimationStateEvent::AnimationStateEvent(std::string type, const animators::IAnimatorPtr& animator,
                                         const StatePtr& animationState,
                                         animators::nodes::AnimationNodeBasePtr animationNode)
    : Event(std::move(type), false, false),
      _animator(animator),
      _animationState(animationState),
      _animationNode(std::move(animationNode)) {}

// Locks the weak references for the copy: if the animator is already gone, the clone is still made
// and carries null for it.
nme::events::EventPtr AnimationStateEvent::clone() const {
  return std::make_shared<AnimationStateEvent>(type, _animator.lock(), _animationState.lock(), _animationNode);
}

QN_REGISTER_CLASS(AnimationStateEvent, "q3d.events.AnimationStateEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, animators::IAnimatorPtr, AnimationStateEvent::StatePtr, animators::nodes::AnimationNodeBasePtr>(
      rt::declared, rt::declared, rt::declared, rt::declared);
  c.prop("animator", &AnimationStateEvent::get_animator);
  c.prop("animationState", &AnimationStateEvent::get_animationState);
  c.prop("animationNode", &AnimationStateEvent::get_animationNode);
  c.constants({{"PLAYBACK_COMPLETE", AnimationStateEvent::PLAYBACK_COMPLETE},
               {"TRANSITION_COMPLETE", AnimationStateEvent::TRANSITION_COMPLETE}});
}

}  // namespace q3d::events
