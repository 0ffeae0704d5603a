#pragma once

#include "q3d/materials/SinglePassMaterialBase.h"

namespace q3d::materials {

// A single-pass material of one flat colour.
class ColorMaterial : public SinglePassMaterialBase {
  QN_OBJECT(ColorMaterial)
 public:
  // The defaults, which the binding states by these names too.
  static constexpr unsigned DEFAULT_COLOR = 0xCCCCCC;
  static constexpr double DEFAULT_ALPHA = 1;

  explicit ColorMaterial(unsigned color = DEFAULT_COLOR, double alpha = DEFAULT_ALPHA);

  unsigned get_color() const;
  unsigned set_color(unsigned value);
  double get_alpha() const;
  double set_alpha(double value);
  bool get_requiresBlending() const override;

 private:
  double _diffuseAlpha = 1;
};

}  // namespace q3d::materials
