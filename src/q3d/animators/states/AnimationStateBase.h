#pragma once

#include <memory>

#include "q3d/animators/IAnimator.h"
#include "q3d/animators/nodes/AnimationNodeBase.h"
#include "q3d/animators/states/IAnimationState.h"
#include "rt/Object.h"

namespace q3d::animators::states {

// A start time on the animator's time line, the local time since then and
// the root motion. Time changes only mark what they affect; the position
// delta is worked out on its first read after a change. The animator owns
// its states, so a state holds it weakly.
class AnimationStateBase : public rt::Object, public virtual IAnimationState {
  QN_OBJECT(AnimationStateBase)
 public:
  AnimationStateBase(const IAnimatorPtr& animator, nodes::AnimationNodeBasePtr animationNode);

  const nme::geom::Vector3DPtr& get_positionDelta() override;
  void offset(int startTime) override;
  void update(int time) override;
  void phase(double value) override {}

  const nodes::AnimationNodeBasePtr& get_animationNode() const { return _animationNode; }
  IAnimatorPtr get_animator() const { return _animator.lock(); }
  int get_time() const { return _time; }
  int get_startTime() const { return _startTime; }

 protected:
  virtual void updateTime(int time);
  virtual void updatePositionDelta() {}
  // Has the owning animator dispatch its "cycle_complete" (nothing when
  // the animator is gone).
  void dispatchCycleEvent() const;

  nodes::AnimationNodeBasePtr _animationNode;
  nme::geom::Vector3DPtr _rootDelta = std::make_shared<nme::geom::Vector3D>();
  bool _positionDeltaDirty = true;
  int _time = 0;
  int _startTime = 0;
  std::weak_ptr<IAnimator> _animator;
};

using AnimationStateBasePtr = std::shared_ptr<AnimationStateBase>;

}  // namespace q3d::animators::states
