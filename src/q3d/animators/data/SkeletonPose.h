#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "q3d/animators/data/JointPose.h"
#include "q3d/library/assets/Asset3DType.h"
#include "q3d/library/assets/IAsset.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::animators::data {

// One orientation and translation per joint, entry i for joint i: a key
// frame of a skeleton clip, or a pose an animator or clip state computes.
class SkeletonPose : public library::assets::NamedAssetBase, public library::assets::IAsset {
  QN_OBJECT(SkeletonPose)
 public:
  SkeletonPose() = default;

  int get_numJointPoses() const { return static_cast<int>(jointPoses.size()); }
  std::string get_assetType() const override { return "skeletonPose"; }
  int jointPoseIndexFromName(const std::optional<std::string>& jointName) const;
  JointPosePtr jointPoseFromName(const std::optional<std::string>& jointName) const;
  // A deep copy under the default asset name.
  std::shared_ptr<SkeletonPose> clone() const;
  void dispose() override { jointPoses.clear(); }

  std::vector<JointPosePtr> jointPoses;
};

using SkeletonPosePtr = std::shared_ptr<SkeletonPose>;

}  // namespace q3d::animators::data
