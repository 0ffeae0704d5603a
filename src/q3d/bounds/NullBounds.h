#pragma once

#include "q3d/bounds/BoundingVolumeBase.h"

namespace q3d::bounds {

// The volume of entities without an extent worth testing (cameras,
// directional lights, light probes, sky boxes): every frustum test gives
// the fixed answer, no ray ever hits it, and it ignores fitting.
class NullBounds : public BoundingVolumeBase {
  QN_OBJECT(NullBounds)
 public:
  static constexpr bool DEFAULT_ALWAYS_IN = true;

  explicit NullBounds(bool alwaysIn = DEFAULT_ALWAYS_IN, WireframePtr renderable = nullptr);

  bool get_alwaysIn() const { return _alwaysIn; }

  void fromGeometry(const std::shared_ptr<core::base::Geometry>&) override {}
  void fromSphere(const Vector3DPtr&, double) override {}
  void fromExtremes(double, double, double, double, double, double) override {}
  bool isInFrustum(const PlaneList&, int) override { return _alwaysIn; }
  std::shared_ptr<BoundingVolumeBase> clone() const override;
  void updateBoundingRenderable() override {}
  WireframePtr createBoundingRenderable() override;
  int classifyToPlane(const core::math::Plane3D&) override;
  // Takes over the other null volume's answer ("Invalid Cast" for another
  // kind); the matrix plays no part.
  void transformFrom(const BoundingVolumeBase& bounds, const nme::geom::Matrix3D& matrix) override;

 protected:
  bool _alwaysIn;
  WireframePtr _renderable;
};

}  // namespace q3d::bounds
