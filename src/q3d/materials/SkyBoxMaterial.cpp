/*
 * Keeps one cube texture in step in two places, the material itself and the single pass that draws
 * it.
 */
#include "q3d/materials/SkyBoxMaterial.h"

#include "q3d/materials/passes/SkyBoxPass.h"
#include "q3d/textures/CubeTextureBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials {

SkyBoxMaterial::SkyBoxMaterial(const std::shared_ptr<textures::CubeTextureBase>& cubeMap) : _cubeMap(cubeMap) {
  _skyboxPass = std::make_shared<passes::SkyBoxPass>();
  addPass(_skyboxPass);
  _skyboxPass->set_cubeTexture(_cubeMap);
}

std::shared_ptr<textures::CubeTextureBase> SkyBoxMaterial::set_cubeMap(
    const std::shared_ptr<textures::CubeTextureBase>& value) {
  // The comparison needs the outgoing texture, so it must run before _cubeMap is overwritten.
  // Passes are invalidated only when both textures exist and differ in mip maps or format; a
  // change to or from null skips this.
  if (value && _cubeMap &&
      (value->get_hasMipMaps() != _cubeMap->get_hasMipMaps() || value->get_format() != _cubeMap->get_format()))
    invalidatePasses(nullptr);
  _cubeMap = value;
  rt::deref(_skyboxPass).set_cubeTexture(value);
  return value;
}

QN_REGISTER_CLASS(SkyBoxMaterial, "q3d.materials.SkyBoxMaterial", MaterialBase) {
  c.ctor<std::shared_ptr<textures::CubeTextureBase>>(rt::declared);
  c.field("_cubeMap", &SkyBoxMaterial::_cubeMap, rt::notNull);
  c.field("_skyboxPass", &SkyBoxMaterial::_skyboxPass, rt::notNull);
  c.prop("cubeMap", &SkyBoxMaterial::get_cubeMap, &SkyBoxMaterial::set_cubeMap);
}

}  // namespace q3d::materials
