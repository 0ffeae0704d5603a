#pragma once

#include <cstdint>
#include <memory>

#include "rt/Object.h"

namespace nme::geom {

// Per channel: out = in · multiplier + offset (offsets in 0..255 units).
class ColorTransform : public rt::Object {
  QN_OBJECT(ColorTransform)
 public:
  static constexpr double DEFAULT_MULTIPLIER = 1;

  ColorTransform(double redMultiplier = DEFAULT_MULTIPLIER, double greenMultiplier = DEFAULT_MULTIPLIER,
                 double blueMultiplier = DEFAULT_MULTIPLIER, double alphaMultiplier = DEFAULT_MULTIPLIER,
                 double redOffset = 0, double greenOffset = 0, double blueOffset = 0, double alphaOffset = 0)
      : redMultiplier(redMultiplier),
        greenMultiplier(greenMultiplier),
        blueMultiplier(blueMultiplier),
        alphaMultiplier(alphaMultiplier),
        redOffset(redOffset),
        greenOffset(greenOffset),
        blueOffset(blueOffset),
        alphaOffset(alphaOffset) {}
  ColorTransform(const ColorTransform& o) : rt::Object() { *this = o; }
  ColorTransform& operator=(const ColorTransform& o);

  double redMultiplier, greenMultiplier, blueMultiplier, alphaMultiplier;
  double redOffset, greenOffset, blueOffset, alphaOffset;

  // The colour as 0xRRGGBB from the offsets; setting it clears the
  // colour multipliers.
  int get_color() const;
  int set_color(int rgb);
  // `second` applied first, then this one.
  void concat(const std::shared_ptr<ColorTransform>& second);
  std::shared_ptr<ColorTransform> clone() const { return std::make_shared<ColorTransform>(*this); }
  std::string toString() const override;

  // Value forms.
  ColorTransform then(const ColorTransform& after) const;  // this first, then `after`
  bool isIdentity() const;
  bool onlyAlpha() const;  // changes nothing but the alpha multiplier
  // Applies to an unpremultiplied 0xAARRGGBB colour.
  std::uint32_t apply(std::uint32_t argb) const;
};

using ColorTransformPtr = std::shared_ptr<ColorTransform>;

}  // namespace nme::geom
