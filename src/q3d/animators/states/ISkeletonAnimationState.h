#pragma once

#include "q3d/animators/data/Skeleton.h"
#include "q3d/animators/data/SkeletonPose.h"
#include "q3d/animators/states/IAnimationState.h"

namespace q3d::animators::states {

// A state that yields a skeleton pose: the skeleton animator's view of its
// active state.
class ISkeletonAnimationState : public virtual IAnimationState {
 public:
  // One joint pose per joint of the skeleton, parent-relative, at the
  // state's present time.
  virtual const data::SkeletonPosePtr& getSkeletonPose(const data::Skeleton& skeleton) = 0;
};

}  // namespace q3d::animators::states
