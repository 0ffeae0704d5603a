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
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        unsigned color = a.size() > 0 && !a[0].isNull() ? rt::Conv<unsigned>::from(a[0]) : 0xCCCCCC;
        return std::make_shared<ColorMultiPassMaterial>(color);
      },
      1);
  c.prop("color", &ColorMultiPassMaterial::get_color, &ColorMultiPassMaterial::set_color);
}

}  // namespace q3d::materials
