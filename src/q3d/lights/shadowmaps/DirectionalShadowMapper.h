#pragma once

#include <vector>

#include "nme/geom/Matrix3D.h"
#include "q3d/lights/shadowmaps/ShadowMapperBase.h"

namespace q3d::core::math {
class Plane3D;
}
namespace q3d::cameras::lenses {
class FreeMatrixLens;
}

namespace q3d::lights::shadowmaps {

// The mapper of a directional light: one orthographic projection along the
// light around the whole view frustum, moved only in steps of the snap
// size so that it stays put while the view camera moves a little, and cull
// planes that keep the casters that can shade the view.
class DirectionalShadowMapper : public ShadowMapperBase {
  QN_OBJECT(DirectionalShadowMapper)
 public:
  using Plane3DPtr = std::shared_ptr<core::math::Plane3D>;

  DirectionalShadowMapper();

  double get_snap() const { return _snap; }
  double set_snap(double v) { return _snap = v; }
  double get_lightOffset() const { return _lightOffset; }
  double set_lightOffset(double v) { return _lightOffset = v; }
  // Scene positions to the depth map's clip space.
  const nme::geom::Matrix3DPtr& get_depthProjection();
  double get_depth() const { return _maxZ - _minZ; }

  void updateDepthProjection(const Camera3DPtr& viewCamera) override;
  // Fits the projection around the view-space corners (24 values) and
  // writes it into matrix; the corners are taken into light space in
  // _localFrustum, which may be the corner list itself.
  void updateProjectionFromFrustumCorners(const Camera3DPtr& viewCamera, const std::vector<double>& corners,
                                          const nme::geom::Matrix3DPtr& matrix);
  void updateCullPlanes(const Camera3DPtr& viewCamera);
  // Fits the projection around the corners into _matrix and hands it to
  // the depth lens.
  void fitProjection(const Camera3DPtr& viewCamera, const std::vector<double>& corners);
  void drawDepthMap(const nme::display3D::textures::TextureBasePtr& target, containers::Scene3D& scene,
                    core::render::DepthRenderer& renderer) override;

  Camera3DPtr _overallDepthCamera;
  std::vector<double> _localFrustum;
  double _lightOffset = 10000;
  nme::geom::Matrix3DPtr _matrix;
  std::shared_ptr<cameras::lenses::FreeMatrixLens> _overallDepthLens;
  double _snap = 64;
  std::vector<Plane3DPtr> _cullPlanes;
  double _minZ = 0;
  double _maxZ = 0;
};

using DirectionalShadowMapperPtr = std::shared_ptr<DirectionalShadowMapper>;

}  // namespace q3d::lights::shadowmaps
