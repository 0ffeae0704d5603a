/*
 * Forwards texture, ambient texture and coordinate animation to the screen pass or to the methods
 * it holds, keeping no copy here. Alpha is stored in a colour transform that is created on first
 * use. Setting it also refreshes the blending state of the pass, so alpha should be changed
 * through the setter.
 */
#include "q3d/materials/TextureMaterial.h"

#include <algorithm>

#include "q3d/materials/methods/BasicAmbientMethod.h"
#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials {

// The setters reach through _screenPass, so the base constructor must have created it, with a
// diffuse method, before this body runs.
TextureMaterial::TextureMaterial(const TexturePtr& texture, bool smooth, bool repeat, bool mipmap, Anisotropy anisotropy) {
  set_texture(texture);
  set_smooth(smooth);
  set_repeat(repeat);
  set_mipmap(mipmap);
  set_anisotropy(anisotropy);
}

SinglePassMaterialBase::TexturePtr TextureMaterial::get_texture() const {
  return rt::deref(_screenPass->get_diffuseMethod()).get_texture();
}
SinglePassMaterialBase::TexturePtr TextureMaterial::set_texture(const TexturePtr& value) {
  rt::deref(_screenPass->get_diffuseMethod()).set_texture(value);
  return value;
}

SinglePassMaterialBase::TexturePtr TextureMaterial::get_ambientTexture() const {
  return rt::deref(_screenPass->get_ambientMethod()).get_texture();
}
SinglePassMaterialBase::TexturePtr TextureMaterial::set_ambientTexture(const TexturePtr& value) {
  rt::deref(_screenPass->get_ambientMethod()).set_texture(value);
  // The diffuse method has to know whether an ambient texture takes part, so both methods are
  // updated together; null switches the flag off again.
  rt::deref(_screenPass->get_diffuseMethod()).set_useAmbientTexture(value != nullptr);
  return value;
}

bool TextureMaterial::get_animateUVs() const { return _screenPass->get_animateUVs(); }
bool TextureMaterial::set_animateUVs(bool value) { return _screenPass->set_animateUVs(value); }
bool TextureMaterial::get_animateUVs2() const { return _screenPass->get_animateUVs2(); }
bool TextureMaterial::set_animateUVs2(bool value) { return _screenPass->set_animateUVs2(value); }

double TextureMaterial::get_alpha() const {
  auto ct = _screenPass->get_colorTransform();
  // Without a colour transform the material counts as fully opaque.
  return ct ? ct->alphaMultiplier : 1;
}

double TextureMaterial::set_alpha(double value) {
  value = std::clamp(value, 0.0, 1.0);
  if (!get_colorTransform()) SinglePassMaterialBase::set_colorTransform(std::make_shared<nme::geom::ColorTransform>());
  get_colorTransform()->alphaMultiplier = value;
  // Both blending updates come after the new alpha is stored, so they never run against the
  // previous value.
  _screenPass->set_preserveAlpha(get_requiresBlending());
  updateScreenPassBlendMode();
  return value;
}

QN_REGISTER_CLASS(TextureMaterial, "q3d.materials.TextureMaterial", SinglePassMaterialBase) {
  c.ctor<SinglePassMaterialBase::TexturePtr, bool, bool, bool, textures::Anisotropy>(
      rt::declared, TextureMaterial::DEFAULT_SMOOTH, rt::declared, TextureMaterial::DEFAULT_MIPMAP, rt::declared);
  c.prop("texture", &TextureMaterial::get_texture, &TextureMaterial::set_texture);
  c.prop("ambientTexture", &TextureMaterial::get_ambientTexture, &TextureMaterial::set_ambientTexture);
  c.prop("animateUVs", &TextureMaterial::get_animateUVs, &TextureMaterial::set_animateUVs);
  c.prop("animateUVs2", &TextureMaterial::get_animateUVs2, &TextureMaterial::set_animateUVs2);
  c.prop("alpha", &TextureMaterial::get_alpha, &TextureMaterial::set_alpha);
}

}  // namespace q3d::materials
