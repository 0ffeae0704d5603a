/*
 * Finds joint poses by name and makes deep copies of whole poses. Cloning relies on
 * JointPose::copyFrom for the numbers and keeps the list order, so entry i still belongs to joint
 * i.
 */
#include "q3d/animators/data/SkeletonPose.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::data {

// The first match wins, and a null entry met before it raises an error.
int SkeletonPose::jointPoseIndexFromName(const std::optional<std::string>& jointName) const {
  for (std::size_t i = 0; i < jointPoses.size(); ++i)
    if (rt::deref(jointPoses[i]).name == jointName) return static_cast<int>(i);
  return -1;
}

JointPosePtr SkeletonPose::jointPoseFromName(const std::optional<std::string>& jointName) const {
  const int i = jointPoseIndexFromName(jointName);
  return i < 0 ? nullptr : jointPoses[static_cast<std::size_t>(i)];
}

std::shared_ptr<SkeletonPose> SkeletonPose::clone() const {
  auto copy = std::make_shared<SkeletonPose>();
  copy->jointPoses.reserve(jointPoses.size());
  for (const auto& source : jointPoses) {
    auto pose = std::make_shared<JointPose>();
    // The name is copied separately because copyFrom leaves it out.
    pose->name = rt::deref(source).name;
    // A null entry has already raised on the line above, so the plain dereference is enough here.
    pose->copyFrom(*source);
    copy->jointPoses.push_back(std::move(pose));
  }
  return copy;
}

QN_REGISTER_CLASS(SkeletonPose, "q3d.animators.data.SkeletonPose", library::assets::NamedAssetBase) {
  c.ctor<>();
  c.prop("numJointPoses", &SkeletonPose::get_numJointPoses);
  c.prop("assetType", &SkeletonPose::get_assetType);
  c.field("jointPoses", &SkeletonPose::jointPoses);
  c.method("jointPoseIndexFromName", &SkeletonPose::jointPoseIndexFromName);
  c.method("jointPoseFromName", &SkeletonPose::jointPoseFromName);
  c.method("clone", &SkeletonPose::clone);
  c.method("dispose", &SkeletonPose::dispose);
}

}  // namespace q3d::animators::data
