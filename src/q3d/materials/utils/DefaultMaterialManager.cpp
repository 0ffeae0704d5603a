/*
 * Makes the fallback texture and material on demand and keeps them in statics, so all callers
 * share the same two objects. The getters create whatever is still missing, while the create
 * functions replace it unconditionally.
 */
#include "q3d/materials/utils/DefaultMaterialManager.h"

#include "rt/Bind.h"

namespace q3d::materials::utils {

nme::display::BitmapDataPtr DefaultMaterialManager::_defaultTextureBitmapData;
textures::BitmapTexturePtr DefaultMaterialManager::_defaultTexture;
TextureMaterialPtr DefaultMaterialManager::_defaultMaterial;

textures::BitmapTexturePtr DefaultMaterialManager::getDefaultTexture() {
  if (!_defaultTexture) createDefaultTexture();
  return _defaultTexture;
}

// The owner is ignored. Every caller gets the same material, so a change made through one shows on
// all.
TextureMaterialPtr DefaultMaterialManager::getDefaultMaterial(core::base::IMaterialOwner*) {
  // The texture has to come first, because createDefaultMaterial builds on _defaultTexture.
  if (!_defaultTexture) createDefaultTexture();
  if (!_defaultMaterial) createDefaultMaterial();
  return _defaultMaterial;
}

// Calling this again replaces the shared texture, but a default material that already exists is
// not rebuilt.
void DefaultMaterialManager::createDefaultTexture() {
  // The bitmap starts opaque black, so only the cells where x and y differ in parity are painted:
  // (1, 0) turns white, (0, 0) and (1, 1) stay black.
  _defaultTextureBitmapData = std::make_shared<nme::display::BitmapData>(8, 8, false, 0);
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y)
      if ((x ^ y) & 1) _defaultTextureBitmapData->setPixel(x, y, 0xFFFFFF);
  _defaultTexture = std::make_shared<textures::BitmapTexture>(_defaultTextureBitmapData);
  _defaultTexture->set_name("defaultTexture");
}

void DefaultMaterialManager::createDefaultMaterial() {
  _defaultMaterial = std::make_shared<TextureMaterial>(_defaultTexture);
  // With mipmaps and smoothing off, the few large squares keep hard edges instead of blurring to
  // grey.
  _defaultMaterial->set_mipmap(false);
  _defaultMaterial->set_smooth(false);
  _defaultMaterial->set_name("defaultMaterial");
}

QN_REGISTER_CLASS(DefaultMaterialManager, "q3d.materials.utils.DefaultMaterialManager", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.staticFn("getDefaultMaterial", 0, [](rt::DynamicArgs) {
    return rt::Dynamic::fromObject(DefaultMaterialManager::getDefaultMaterial());
  });
  c.staticFn("getDefaultTexture", 0, [](rt::DynamicArgs) {
    return rt::Dynamic::fromObject(DefaultMaterialManager::getDefaultTexture());
  });
  c.staticMethod("createDefaultTexture", &DefaultMaterialManager::createDefaultTexture);
  c.staticMethod("createDefaultMaterial", &DefaultMaterialManager::createDefaultMaterial);
  c.staticField("_defaultTextureBitmapData", &DefaultMaterialManager::_defaultTextureBitmapData);
  c.staticField("_defaultTexture", &DefaultMaterialManager::_defaultTexture);
  c.staticField("_defaultMaterial", &DefaultMaterialManager::_defaultMaterial);
}

}  // namespace q3d::materials::utils
