#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "q3d/animators/data/SkeletonJoint.h"
#include "q3d/library/assets/Asset3DType.h"
#include "q3d/library/assets/IAsset.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::animators::data {

// The joint hierarchy of a skinned model. The animator relies on every
// joint's parent coming before it in `joints`.
class Skeleton : public library::assets::NamedAssetBase, public library::assets::IAsset {
  QN_OBJECT(Skeleton)
 public:
  Skeleton() = default;

  int get_numJoints() const { return static_cast<int>(joints.size()); }
  std::string get_assetType() const override { return "skeleton"; }
  // The first joint of that name in list order (a missing name finds the
  // first joint without one); -1 or null when there is none.
  int jointIndexFromName(const std::optional<std::string>& jointName) const;
  SkeletonJointPtr jointFromName(const std::optional<std::string>& jointName) const;
  void dispose() override { joints = {}; }

  std::vector<SkeletonJointPtr> joints;
};

using SkeletonPtr = std::shared_ptr<Skeleton>;

}  // namespace q3d::animators::data
