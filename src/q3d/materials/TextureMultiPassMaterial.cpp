/*
 * Routes the texture and ambient texture to the shared diffuse and ambient methods of the
 * multi-pass base. The animation flag takes another path: it is stored in the material and copied
 * to the effects pass whenever the screen passes are updated.
 */
#include "q3d/materials/TextureMultiPassMaterial.h"

#include "q3d/materials/methods/BasicAmbientMethod.h"
#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials {

TextureMultiPassMaterial::TextureMultiPassMaterial(const TexturePtr& texture, bool smooth, bool repeat, bool mipmap,
                                                   Anisotropy anisotropy) {
  // Goes straight to the diffuse method, which the base constructor must already have provided.
  rt::deref(_diffuseMethod).set_texture(texture);
  set_smooth(smooth);
  set_repeat(repeat);
  set_mipmap(mipmap);
  set_anisotropy(anisotropy);
}

MultiPassMaterialBase::TexturePtr TextureMultiPassMaterial::get_texture() const { return rt::deref(_diffuseMethod).get_texture(); }
MultiPassMaterialBase::TexturePtr TextureMultiPassMaterial::set_texture(const TexturePtr& value) {
  rt::deref(_diffuseMethod).set_texture(value);
  return value;
}

MultiPassMaterialBase::TexturePtr TextureMultiPassMaterial::get_ambientTexture() const {
  return rt::deref(_ambientMethod).get_texture();
}
MultiPassMaterialBase::TexturePtr TextureMultiPassMaterial::set_ambientTexture(const TexturePtr& value) {
  rt::deref(_ambientMethod).set_texture(value);
  // Keeps the diffuse method's flag in line with the ambient method's texture; setting null clears
  // both.
  rt::deref(_diffuseMethod).set_useAmbientTexture(value != nullptr);
  return value;
}

// The base runs first so that the flag is written to the effects pass as the base leaves it. When
// there is no effects pass the value simply stays in _animateUVs, and a later update that finds
// one applies it. Changing the flag alone does not touch the pass until this runs.
void TextureMultiPassMaterial::updateScreenPasses() {
  MultiPassMaterialBase::updateScreenPasses();
  if (_effectsPass) _effectsPass->set_animateUVs(_animateUVs);
}

QN_REGISTER_CLASS(TextureMultiPassMaterial, "q3d.materials.TextureMultiPassMaterial", MultiPassMaterialBase) {
  c.ctor<MultiPassMaterialBase::TexturePtr, bool, bool, bool, textures::Anisotropy>(
      rt::declared, TextureMultiPassMaterial::DEFAULT_SMOOTH, rt::declared, TextureMultiPassMaterial::DEFAULT_MIPMAP,
      rt::declared);
  c.field("_animateUVs", &TextureMultiPassMaterial::_animateUVs);
  c.prop("animateUVs", &TextureMultiPassMaterial::get_animateUVs, &TextureMultiPassMaterial::set_animateUVs);
  c.prop("texture", &TextureMultiPassMaterial::get_texture, &TextureMultiPassMaterial::set_texture);
  c.prop("ambientTexture", &TextureMultiPassMaterial::get_ambientTexture, &TextureMultiPassMaterial::set_ambientTexture);
}

}  // namespace q3d::materials
