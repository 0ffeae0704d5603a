#pragma once

#include "q3d/materials/passes/MaterialPassBase.h"

namespace q3d::textures {
class CubeTextureBase;
}

namespace q3d::materials::passes {

// Draws a cube around the camera, its corners at the far plane, showing a
// cube texture where nothing nearer was drawn.
class SkyBoxPass : public MaterialPassBase {
  QN_OBJECT(SkyBoxPass)
 public:
  SkyBoxPass();

  const std::shared_ptr<textures::CubeTextureBase>& get_cubeTexture() const { return _cubeTexture; }
  std::shared_ptr<textures::CubeTextureBase> set_cubeTexture(const std::shared_ptr<textures::CubeTextureBase>& t) {
    return _cubeTexture = t;
  }

  void render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
              const nme::geom::Matrix3DPtr& viewProjection) override;
  std::string getVertexCode() override;
  std::string getFragmentCode(const std::string& fragmentAnimatorCode) override;
  void activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) override;

  std::vector<double> _vertexData;

 private:
  std::shared_ptr<textures::CubeTextureBase> _cubeTexture;
};

}  // namespace q3d::materials::passes
