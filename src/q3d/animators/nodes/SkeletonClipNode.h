#pragma once

#include <memory>
#include <vector>

#include "q3d/animators/IAnimator.h"
#include "q3d/animators/data/SkeletonPose.h"
#include "q3d/animators/nodes/AnimationClipNodeBase.h"

namespace q3d::animators::states {
class SkeletonClipState;
}

namespace q3d::animators::nodes {

// Key-frame poses of a skeleton with a duration each. The first joint's
// motion over the clip is its root motion.
class SkeletonClipNode : public AnimationClipNodeBase {
  QN_OBJECT(SkeletonClipNode)
 public:
  SkeletonClipNode();

  const std::vector<data::SkeletonPosePtr>& get_frames() const { return _frames; }
  void addFrame(const data::SkeletonPosePtr& skeletonPose, int duration);
  std::shared_ptr<states::SkeletonClipState> getAnimationState(const IAnimatorPtr& animator);
  // Frame i; the stitched frame after the last is the first one again.
  data::SkeletonPose* frameAt(int i) const;

  // Spherical rather than normalised linear interpolation of orientations.
  bool highQuality = false;

 protected:
  void updateStitch() override;

  std::vector<data::SkeletonPosePtr> _frames;
};

using SkeletonClipNodePtr = std::shared_ptr<SkeletonClipNode>;

// The first joint's translation in a key frame; none for a missing frame
// or one without joint poses.
const nme::geom::Vector3D* rootTranslation(const data::SkeletonPose* frame);

}  // namespace q3d::animators::nodes
