/*
 * Keeps the colour and alpha in the screen pass's diffuse method, with a copy of alpha here for
 * deciding whether blending is needed.
 */
#include "q3d/materials/ColorMaterial.h"

#include <algorithm>

#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials {

ColorMaterial::ColorMaterial(unsigned color, double alpha) {
  set_color(color);
  set_alpha(alpha);
}

unsigned ColorMaterial::get_color() const { return rt::deref(_screenPass->get_diffuseMethod()).get_diffuseColor(); }
unsigned ColorMaterial::set_color(unsigned value) {
  rt::deref(_screenPass->get_diffuseMethod()).set_diffuseColor(value);
  return value;
}

double ColorMaterial::get_alpha() const { return rt::deref(_screenPass->get_diffuseMethod()).get_diffuseAlpha(); }
double ColorMaterial::set_alpha(double value) {
  // Values out of range are clamped before use, so 1.5 is stored and returned as 1 and -0.2 as 0.
  value = std::clamp(value, 0.0, 1.0);
  // Must be set before get_requiresBlending is asked below, which reads this field; otherwise
  // preserveAlpha would follow the previous alpha.
  _diffuseAlpha = value;
  rt::deref(_screenPass->get_diffuseMethod()).set_diffuseAlpha(value);
  _screenPass->set_preserveAlpha(get_requiresBlending());
  updateScreenPassBlendMode();
  return value;
}

bool ColorMaterial::get_requiresBlending() const {
  return SinglePassMaterialBase::get_requiresBlending() || _diffuseAlpha < 1;
}

QN_REGISTER_CLASS(ColorMaterial, "q3d.materials.ColorMaterial", SinglePassMaterialBase) {
  c.ctor<unsigned, double>(ColorMaterial::DEFAULT_COLOR, ColorMaterial::DEFAULT_ALPHA);
  c.prop("color", &ColorMaterial::get_color, &ColorMaterial::set_color);
  c.prop("alpha", &ColorMaterial::get_alpha, &ColorMaterial::set_alpha);
}

}  // namespace q3d::materials
