#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"
#include "q3d/core/math/Quaternion.h"

namespace q3d::animators::data {

// The orientation and translation (x, y, z) of one joint. A pose owns its
// quaternion and vector: copies go component by component.
class JointPose : public rt::Object {
  QN_OBJECT(JointPose)
 public:
  JointPose() = default;

  // The rotation followed by the translation, written into `target` (a new
  // matrix when none is given).
  nme::geom::Matrix3DPtr toMatrix3D(const nme::geom::Matrix3DPtr& target = nullptr) const;
  // Orientation and translation x, y, z; not the name nor translation w.
  void copyFrom(const JointPose& source);

  std::optional<std::string> name;
  core::math::QuaternionPtr orientation = std::make_shared<core::math::Quaternion>();
  nme::geom::Vector3DPtr translation = std::make_shared<nme::geom::Vector3D>();
};

using JointPosePtr = std::shared_ptr<JointPose>;

}  // namespace q3d::animators::data
