#pragma once

#include "q3d/materials/SinglePassMaterialBase.h"

namespace q3d::materials {

// A single-pass material of one flat colour.
class ColorMaterial : public SinglePassMaterialBase {
  QN_OBJECT(ColorMaterial)
 public:
  explicit ColorMaterial(unsigned color = 0xCCCCCC, double alpha = 1);

  unsigned get_color() const;
  unsigned set_color(unsigned value);
  double get_alpha() const;
  double set_alpha(double value);
  bool get_requiresBlending() const override;

 private:
  double _diffuseAlpha = 1;
};

}  // namespace q3d::materials
