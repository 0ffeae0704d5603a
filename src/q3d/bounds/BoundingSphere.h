#pragma once

#include "q3d/bounds/BoundingVolumeBase.h"

namespace q3d::bounds {

// A sphere kept as a centre and a radius beside the extremes. Fitted to
// extremes, it is the sphere through the corners of their box, so that it
// encloses everything the box does; min and max then stay the extremes
// given. Its frustum test tests the cube that encloses it.
class BoundingSphere : public BoundingVolumeBase {
  QN_OBJECT(BoundingSphere)
 public:
  BoundingSphere() = default;

  double get_radius() const { return _radius; }
  double get_centerX() const { return _centerX; }
  double get_centerY() const { return _centerY; }
  double get_centerZ() const { return _centerZ; }

  void nullify() override;
  // The center is read, not kept.
  void fromSphere(const Vector3DPtr& center, double radius) override;
  void fromExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) override;
  bool isInFrustum(const PlaneList& planes, int count) override;
  std::shared_ptr<BoundingVolumeBase> clone() const override;
  double rayIntersection(const Vector3DPtr& position, const Vector3DPtr& direction,
                         const Vector3DPtr& targetNormal) override;
  bool containsPoint(const Vector3DPtr& position) override;
  void updateBoundingRenderable() override;
  WireframePtr createBoundingRenderable() override;
  int classifyToPlane(const core::math::Plane3D& plane) override;
  // Only another sphere can be carried over ("Invalid Cast" otherwise).
  void transformFrom(const BoundingVolumeBase& bounds, const nme::geom::Matrix3D& matrix) override;

 private:
  void setFromCentre() {
    setExtremes(_centerX - _radius, _centerY - _radius, _centerZ - _radius, _centerX + _radius, _centerY + _radius,
                _centerZ + _radius);
  }

  double _radius = 0;
  double _centerX = 0, _centerY = 0, _centerZ = 0;
};

}  // namespace q3d::bounds
