/*
 * Scales and shifts the four channels of a colour, and chains such transforms. All state is eight
 * public doubles: `then` builds a combined value, `concat` stores one back into this object, and
 * `apply` runs the transform over a packed pixel. Nothing is rounded or clamped until a packed
 * colour is produced, so chained transforms keep fractional and out-of-range values in between.
 * The registration at the end publishes the fields, a `color` property and some of the methods to
 * the runtime by name.
 */
#include "nme/geom/ColorTransform.h"

#include <algorithm>
#include <cmath>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Std.h"

namespace nme::geom {

// The copy constructor, and through it `clone`, delegates here, so a field left out of this list
// would be uninitialised in every copy.
ColorTransform& ColorTransform::operator=(const ColorTransform& o) {
  redMultiplier = o.redMultiplier;
  greenMultiplier = o.greenMultiplier;
  blueMultiplier = o.blueMultiplier;
  alphaMultiplier = o.alphaMultiplier;
  redOffset = o.redOffset;
  greenOffset = o.greenOffset;
  blueOffset = o.blueOffset;
  alphaOffset = o.alphaOffset;
  return *this;
}

int ColorTransform::get_color() const {
  // Truncates before clamping, while `apply` rounds: an offset of 127.9 reads as 127 and one of
  // -20 as 0.
  auto ch = [](double v) { return std::clamp(static_cast<int>(v), 0, 255); };
  return (ch(redOffset) << 16) | (ch(greenOffset) << 8) | ch(blueOffset);
}

int ColorTransform::set_color(int rgb) {
  // With these at 0, `apply` gives the same RGB for any input; 0x336699 leaves offsets 51, 102 and
  // 153. Both alpha fields keep their values.
  redMultiplier = greenMultiplier = blueMultiplier = 0;
  redOffset = (rgb >> 16) & 0xFF;
  greenOffset = (rgb >> 8) & 0xFF;
  blueOffset = rgb & 0xFF;
  return rgb;
}

ColorTransform ColorTransform::then(const ColorTransform& t) const {
  // Expanding (in · m1 + o1) · m2 + o2 gives multiplier m1 · m2 and offset o1 · m2 + o2.
  // Multiplier 0.5 with offset 10, then 2 with offset 5, becomes 1 and 25: an input of 100 gives
  // 125 either way.
  return ColorTransform(redMultiplier * t.redMultiplier, greenMultiplier * t.greenMultiplier,
                        blueMultiplier * t.blueMultiplier, alphaMultiplier * t.alphaMultiplier,
                        redOffset * t.redMultiplier + t.redOffset, greenOffset * t.greenMultiplier + t.greenOffset,
                        blueOffset * t.blueMultiplier + t.blueOffset, alphaOffset * t.alphaMultiplier + t.alphaOffset);
}

void ColorTransform::concat(const std::shared_ptr<ColorTransform>& second) { *this = rt::deref(second).then(*this); }

bool ColorTransform::isIdentity() const {
  return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 && alphaMultiplier == 1 && onlyAlpha();
}

bool ColorTransform::onlyAlpha() const {
  return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 && redOffset == 0 && greenOffset == 0 &&
         blueOffset == 0 && alphaOffset == 0;
}

std::uint32_t ColorTransform::apply(std::uint32_t argb) const {
  // Clamping comes before packing because a value above 255 would spill into the next channel's
  // bits. Halves round away from zero, so 127.5 becomes 128.
  auto ch = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  std::uint32_t a = ch(((argb >> 24) & 0xFF) * alphaMultiplier + alphaOffset);
  std::uint32_t r = ch(((argb >> 16) & 0xFF) * redMultiplier + redOffset);
  std::uint32_t g = ch(((argb >> 8) & 0xFF) * greenMultiplier + greenOffset);
  std::uint32_t b = ch((argb & 0xFF) * blueMultiplier + blueOffset);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

std::string ColorTransform::toString() const {
  using rt::Std;
  return "(redMultiplier=" + Std::floatToString(redMultiplier) +
         ", greenMultiplier=" + Std::floatToString(greenMultiplier) +
         ", blueMultiplier=" + Std::floatToString(blueMultiplier) +
         ", alphaMultiplier=" + Std::floatToString(alphaMultiplier) + ", redOffset=" + Std::floatToString(redOffset) +
         ", greenOffset=" + Std::floatToString(greenOffset) + ", blueOffset=" + Std::floatToString(blueOffset) +
         ", alphaOffset=" + Std::floatToString(alphaOffset) + ")";
}

QN_REGISTER_CLASS(ColorTransform, "nme.geom.ColorTransform", rt::Object) {
  using C = ColorTransform;
  c.ctor<double, double, double, double, double, double, double, double>(
      C::DEFAULT_MULTIPLIER, C::DEFAULT_MULTIPLIER, C::DEFAULT_MULTIPLIER, C::DEFAULT_MULTIPLIER, rt::declared,
      rt::declared, rt::declared, rt::declared);
  c.field("redMultiplier", &ColorTransform::redMultiplier);
  c.field("greenMultiplier", &ColorTransform::greenMultiplier);
  c.field("blueMultiplier", &ColorTransform::blueMultiplier);
  c.field("alphaMultiplier", &ColorTransform::alphaMultiplier);
  c.field("redOffset", &ColorTransform::redOffset);
  c.field("greenOffset", &ColorTransform::greenOffset);
  c.field("blueOffset", &ColorTransform::blueOffset);
  c.field("alphaOffset", &ColorTransform::alphaOffset);
  c.prop("color", &ColorTransform::get_color, &ColorTransform::set_color);
  c.method("concat", &ColorTransform::concat);
  c.method("clone", &ColorTransform::clone);
  c.method("toString", &ColorTransform::toString);
}

}  // namespace nme::geom
