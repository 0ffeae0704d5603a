#pragma once

#include "q3d/bounds/BoundingVolumeBase.h"

namespace q3d::bounds {

// A box aligned with the axes of the space it was fitted in; new, it is
// empty at the origin.
class AxisAlignedBoundingBox : public BoundingVolumeBase {
  QN_OBJECT(AxisAlignedBoundingBox)
 public:
  AxisAlignedBoundingBox() = default;

  std::shared_ptr<BoundingVolumeBase> clone() const override;
  double rayIntersection(const Vector3DPtr& position, const Vector3DPtr& direction,
                         const Vector3DPtr& targetNormal) override;
  // Only another box can be carried over ("Invalid Cast" otherwise).
  void transformFrom(const BoundingVolumeBase& bounds, const nme::geom::Matrix3D& matrix) override;
};

}  // namespace q3d::bounds
