#pragma once

#include "q3d/materials/MaterialBase.h"

namespace q3d::textures {
class CubeTextureBase;
}
namespace q3d::materials::passes {
class SkyBoxPass;
}

namespace q3d::materials {

// The material of a sky box: one pass drawing a cube texture around the camera.
class SkyBoxMaterial : public MaterialBase {
  QN_OBJECT(SkyBoxMaterial)
 public:
  explicit SkyBoxMaterial(const std::shared_ptr<textures::CubeTextureBase>& cubeMap = nullptr);

  const std::shared_ptr<textures::CubeTextureBase>& get_cubeMap() const { return _cubeMap; }
  std::shared_ptr<textures::CubeTextureBase> set_cubeMap(const std::shared_ptr<textures::CubeTextureBase>& value);

  std::shared_ptr<textures::CubeTextureBase> _cubeMap;
  std::shared_ptr<passes::SkyBoxPass> _skyboxPass;
};

}  // namespace q3d::materials
