#pragma once

#include "q3d/bounds/BoundingVolumeBase.h"

namespace q3d::bounds {

// A box aligned with the axes of the space it was fitted in, kept as a
// centre and half extents beside the extremes; new, it is empty at the
// origin.
class AxisAlignedBoundingBox : public BoundingVolumeBase {
  QN_OBJECT(AxisAlignedBoundingBox)
 public:
  AxisAlignedBoundingBox() = default;

  double get_halfExtentsX() const { return _halfExtentsX; }
  double get_halfExtentsY() const { return _halfExtentsY; }
  double get_halfExtentsZ() const { return _halfExtentsZ; }
  double get_centerX() const { return _centerX; }
  double get_centerY() const { return _centerY; }
  double get_centerZ() const { return _centerZ; }

  void nullify() override;
  void fromExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) override;
  bool isInFrustum(const PlaneList& planes, int count) override;
  std::shared_ptr<BoundingVolumeBase> clone() const override;
  // Enters through the first face the ray can enter; a ray that meets the
  // box only on an edge or a corner misses.
  double rayIntersection(const Vector3DPtr& position, const Vector3DPtr& direction,
                         const Vector3DPtr& targetNormal) override;
  // The surface counts as inside.
  bool containsPoint(const Vector3DPtr& position) override;
  void updateBoundingRenderable() override;
  WireframePtr createBoundingRenderable() override;
  int classifyToPlane(const core::math::Plane3D& plane) override;
  // The box that encloses the other box carried through the matrix; only
  // another box can be carried over ("Invalid Cast" otherwise).
  void transformFrom(const BoundingVolumeBase& bounds, const nme::geom::Matrix3D& matrix) override;
  // The point of the box nearest to the given one, written into target
  // (a new vector when none is given) and returned.
  Vector3DPtr closestPointToPoint(const Vector3DPtr& point, const Vector3DPtr& target = nullptr);

 private:
  double _centerX = 0, _centerY = 0, _centerZ = 0;
  double _halfExtentsX = 0, _halfExtentsY = 0, _halfExtentsZ = 0;
};

}  // namespace q3d::bounds
