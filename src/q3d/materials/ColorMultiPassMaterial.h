#pragma once

#include "q3d/materials/MultiPassMaterialBase.h"

namespace q3d::materials {

// A multi-pass material of one flat diffuse colour.
class ColorMultiPassMaterial : public MultiPassMaterialBase {
  QN_OBJECT(ColorMultiPassMaterial)
 public:
  static constexpr unsigned DEFAULT_COLOR = 0xCCCCCC;  // the binding's default too

  explicit ColorMultiPassMaterial(unsigned color = DEFAULT_COLOR);

  unsigned get_color() const;
  unsigned set_color(unsigned value);
};

}  // namespace q3d::materials
