#pragma once

#include <vector>

#include "q3d/lights/shadowmaps/ShadowMapperBase.h"

namespace q3d::cameras::lenses {
class LensBase;
}

namespace q3d::lights::shadowmaps {

// The mapper of a point light: six cameras with 90-degree lenses at the
// light, one per face of a cube render texture, each drawing the casters
// it sees into its face.
class CubeMapShadowMapper : public ShadowMapperBase {
  QN_OBJECT(CubeMapShadowMapper)
 public:
  CubeMapShadowMapper();

  void initCameras();
  void addCamera(double rotationX, double rotationY, double rotationZ);
  TextureProxyPtr createDepthTexture() override;
  // Follows the light; the view camera plays no part.
  void updateDepthProjection(const Camera3DPtr& viewCamera) override;
  void drawDepthMap(const nme::display3D::textures::TextureBasePtr& target, containers::Scene3D& scene,
                    core::render::DepthRenderer& renderer) override;

  std::vector<Camera3DPtr> _depthCameras;
  std::vector<std::shared_ptr<cameras::lenses::LensBase>> _lenses;
  std::vector<bool> _needsRender;
};

using CubeMapShadowMapperPtr = std::shared_ptr<CubeMapShadowMapper>;

}  // namespace q3d::lights::shadowmaps
