/*
 * Keeps no colour of its own: reads and writes both go to the base's current diffuse method, so
 * once that method is replaced, get_color reports the colour of the new one until set_color is
 * called again.
 */
#include "q3d/materials/ColorMultiPassMaterial.h"

#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials {

ColorMultiPassMaterial::ColorMultiPassMaterial(unsigned color) { set_color(color); }

unsigned ColorMultiPassMaterial::get_color() const { return rt::deref(_diffuseMethod).get_diffuseColor(); }
unsigned ColorMultiPassMaterial::set_color(unsigned value) {
  rt::deref(_diffuseMethod).set_diffuseColor(value);
  return value;
}

QN_REGISTER_CLASS(ColorMultiPassMaterial, "q3d.materials.ColorMultiPassMaterial", MultiPassMaterialBase) {
  c.ctor<unsigned>(ColorMultiPassMaterial::DEFAULT_COLOR);
  c.prop("color", &ColorMultiPassMaterial::get_color, &ColorMultiPassMaterial::set_color);
}

}  // namespace q3d::materials
