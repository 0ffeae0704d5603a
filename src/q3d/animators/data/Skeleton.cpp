/*
 * Looks joints up by name and registers the skeleton; the joint lookup goes through the index
 * lookup, so both agree on duplicates.
 */
#include "q3d/animators/data/Skeleton.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::data {

// Scans linearly on each call, so a result is worth keeping. A null joint raises an error only if
// reached before a match.
int Skeleton::jointIndexFromName(const std::optional<std::string>& jointName) const {
  for (std::size_t i = 0; i < joints.size(); ++i)
    if (rt::deref(joints[i]).name == jointName) return static_cast<int>(i);
  return -1;
}

SkeletonJointPtr Skeleton::jointFromName(const std::optional<std::string>& jointName) const {
  const int i = jointIndexFromName(jointName);
  return i < 0 ? nullptr : joints[static_cast<std::size_t>(i)];
}

QN_REGISTER_CLASS(Skeleton, "q3d.animators.data.Skeleton", library::assets::NamedAssetBase) {
  c.ctor<>();
  c.prop("numJoints", &Skeleton::get_numJoints);
  c.prop("assetType", &Skeleton::get_assetType);
  c.field("joints", &Skeleton::joints);
  c.method("jointIndexFromName", &Skeleton::jointIndexFromName);
  c.method("jointFromName", &Skeleton::jointFromName);
  c.method("dispose", &Skeleton::dispose);
}

}  // namespace q3d::animators::data
