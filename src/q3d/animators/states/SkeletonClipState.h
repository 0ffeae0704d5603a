#pragma once

#include "q3d/animators/nodes/SkeletonClipNode.h"
#include "q3d/animators/states/AnimationClipState.h"
#include "q3d/animators/states/ISkeletonAnimationState.h"

namespace q3d::animators::states {

// Plays a skeleton clip: the pose between the current and the next key
// frame, and the first joint's motion as the position delta. The output
// pose belongs to the state and is rewritten in place, at most once per
// time step; the key frames are only read.
class SkeletonClipState : public AnimationClipState, public ISkeletonAnimationState {
  QN_OBJECT(SkeletonClipState)
 public:
  SkeletonClipState(const IAnimatorPtr& animator, nodes::SkeletonClipNodePtr skeletonClipNode);

  data::SkeletonPose* get_currentPose();
  data::SkeletonPose* get_nextPose();
  const data::SkeletonPosePtr& getSkeletonPose(const data::Skeleton& skeleton) override;

 protected:
  void updateTime(int time) override;
  void updateFrames() override;
  void updatePositionDelta() override;
  void updateSkeletonPose(const data::Skeleton& skeleton);
  nodes::SkeletonClipNode& skeletonClipNode() const;

  nme::geom::Vector3D _rootPos;
  nodes::SkeletonClipNodePtr _skeletonClipNode;
  data::SkeletonPosePtr _skeletonPose = std::make_shared<data::SkeletonPose>();
  bool _skeletonPoseDirty = true;
  // Key frames of the node, which keeps them alive.
  data::SkeletonPose* _currentPose = nullptr;
  data::SkeletonPose* _nextPose = nullptr;
};

using SkeletonClipStatePtr = std::shared_ptr<SkeletonClipState>;

}  // namespace q3d::animators::states
