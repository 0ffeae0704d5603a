#pragma once

#include <memory>

#include "nme/display/BitmapData.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/textures/BitmapTexture.h"

namespace q3d::materials::utils {

// The process's one default texture (an 8 × 8 black-and-white checker)
// and the default material drawn with it, both made on first request.
class DefaultMaterialManager : public rt::Object {
  QN_OBJECT(DefaultMaterialManager)
 public:
  static textures::BitmapTexturePtr getDefaultTexture();
  static TextureMaterialPtr getDefaultMaterial(core::base::IMaterialOwner* owner = nullptr);
  static void createDefaultTexture();
  static void createDefaultMaterial();

  static nme::display::BitmapDataPtr _defaultTextureBitmapData;
  static textures::BitmapTexturePtr _defaultTexture;
  static TextureMaterialPtr _defaultMaterial;
};

}  // namespace q3d::materials::utils
