#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rt/Object.h"

namespace q3d::animators::data {

// One joint of a skeleton: its parent's index in the skeleton (negative for
// a root) and the inverse of its bind-pose transform, 16 values column by
// column as a Matrix3D's raw data (empty when none was given).
class SkeletonJoint : public rt::Object {
  QN_OBJECT(SkeletonJoint)
 public:
  SkeletonJoint() = default;

  int parentIndex = -1;
  std::optional<std::string> name;
  std::vector<double> inverseBindPose;
};

using SkeletonJointPtr = std::shared_ptr<SkeletonJoint>;

}  // namespace q3d::animators::data
