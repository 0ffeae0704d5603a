#pragma once

#include <memory>

#include "q3d/animators/IAnimator.h"
#include "q3d/animators/nodes/AnimationNodeBase.h"
#include "rt/Object.h"

namespace q3d::animators::transitions {

// A blend from one node into another: the node the animator plays from
// `startTime` on while it goes over. That node dispatches
// "transitionComplete" when the transition is over.
class IAnimationTransition : public rt::Object {
 public:
  virtual nodes::AnimationNodeBasePtr getAnimationNode(const IAnimatorPtr& animator,
                                                       const nodes::AnimationNodeBasePtr& startNode,
                                                       const nodes::AnimationNodeBasePtr& endNode, int startTime) = 0;
};

using IAnimationTransitionPtr = std::shared_ptr<IAnimationTransition>;

}  // namespace q3d::animators::transitions
