/*
 * Keeps a node's local time relative to a start time and defers the root motion until it is read.
 * offset moves the start, update and updateTime set the local time, and both paths mark the delta
 * dirty for get_positionDelta.
 */
#include "q3d/animators/states/AnimationStateBase.h"

#include "q3d/animators/AnimationTime.h"
#include "q3d/animators/AnimatorBase.h"
#include "rt/Bind.h"

namespace q3d::animators::states {

AnimationStateBase::AnimationStateBase(const IAnimatorPtr& animator, nodes::AnimationNodeBasePtr animationNode)
    : _animationNode(std::move(animationNode)), _animator(animator) {}

const nme::geom::Vector3DPtr& AnimationStateBase::get_positionDelta() {
  // The flag is not cleared here, so an override of updatePositionDelta has to do it, or each read
  // works the delta out again.
  if (_positionDeltaDirty) updatePositionDelta();
  return _rootDelta;
}

void AnimationStateBase::offset(int startTime) {
  // _time keeps its old value until the next update measures from the new start.
  _startTime = startTime;
  _positionDeltaDirty = true;
}

void AnimationStateBase::update(int time) {
  if (_time == subTime(time, _startTime)) return;
  updateTime(time);
}

void AnimationStateBase::updateTime(int time) {
  _time = subTime(time, _startTime);
  _positionDeltaDirty = true;
}

void AnimationStateBase::dispatchCycleEvent() const {
  // The locked pointer keeps the animator alive during the dispatch; a null one makes the cast
  // yield null.
  const auto animator = _animator.lock();
  if (auto* base = dynamic_cast<AnimatorBase*>(animator.get())) base->dispatchCycleEvent();
}

QN_REGISTER_CLASS(AnimationStateBase, "q3d.animators.states.AnimationStateBase", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<IAnimatorPtr, nodes::AnimationNodeBasePtr>(nullptr, nullptr);
  c.prop("positionDelta", &AnimationStateBase::get_positionDelta);
  c.prop("animationNode", &AnimationStateBase::get_animationNode);
  c.method("offset", &AnimationStateBase::offset);
  c.method("update", &AnimationStateBase::update);
  c.method("phase", &AnimationStateBase::phase);
  // Members the subclasses use, reachable by name too.
  struct Reach : AnimationStateBase {
    using AnimationStateBase::updatePositionDelta;
  };
  c.method("updatePositionDelta", &Reach::updatePositionDelta);
}

}  // namespace q3d::animators::states
