/*
 * Describes a shadow to the shared shade kernel and reports how far it reaches beyond the source.
 * Margin and drawing both take their offset from nmeOffset, so the room reserved matches the
 * shadow drawn.
 */
#include "nme/filters/DropShadowFilter.h"

#include <algorithm>
#include <cmath>

#include "nme/filters/FilterKernels.h"
#include "rt/Bind.h"

namespace nme::filters {

void DropShadowFilter::nmeOffset(int& dx, int& dy) const {
  double rad = angle * 3.14159265358979323846 / 180.0;
  // A NaN or infinite distance counts as 0, and the clamp keeps the rounded offset well within an
  // int.
  double d = std::isfinite(distance) ? std::clamp(distance, -4096.0, 4096.0) : 0.0;
  // With distance 4 and angle 45 both offsets are 2.83, rounded to 3.
  dx = static_cast<int>(std::lround(d * std::cos(rad)));
  dy = static_cast<int>(std::lround(d * std::sin(rad)));
}

BitmapFilter::Margin DropShadowFilter::nmeMargin() const {
  // An inner shadow is multiplied by the source's alpha, so it never leaves the shape.
  if (inner) return {};
  int n = kernels::passes(quality);
  int bx = kernels::blurRadius(blurX) * n, by = kernels::blurRadius(blurY) * n;
  int dx = 0, dy = 0;
  nmeOffset(dx, dy);
  // The offset takes room from one side and adds it to the other: radius 2 and offset 3 give 0 on
  // the left and 5 on the right.
  return {std::max(0, bx - dx), std::max(0, by - dy), std::max(0, bx + dx), std::max(0, by + dy)};
}

void DropShadowFilter::nmeApply(backend::MutablePixelView pixels) const {
  kernels::Shade s;
  // The mask drops the top byte; opacity comes from alpha alone.
  s.color = static_cast<std::uint32_t>(color) & 0xFFFFFF;
  s.alpha = alpha;
  s.radiusX = kernels::blurRadius(blurX);
  s.radiusY = kernels::blurRadius(blurY);
  s.passes = kernels::passes(quality);
  s.strength = strength;
  nmeOffset(s.dx, s.dy);
  s.inner = inner;
  s.knockout = knockout;
  s.hideObject = hideObject;
  kernels::shade(pixels, s);
}

QN_REGISTER_CLASS(DropShadowFilter, "nme.filters.DropShadowFilter", BitmapFilter) {
  using D = DropShadowFilter;
  c.ctor<double, double, int, double, double, double, double, int, bool, bool, bool>(
      D::DEFAULT_DISTANCE, D::DEFAULT_ANGLE, D::DEFAULT_COLOR, D::DEFAULT_ALPHA, D::DEFAULT_BLUR, D::DEFAULT_BLUR,
      D::DEFAULT_STRENGTH, D::DEFAULT_QUALITY, D::DEFAULT_INNER, D::DEFAULT_KNOCKOUT, D::DEFAULT_HIDE_OBJECT);
  c.field("distance", &D::distance);
  c.field("angle", &D::angle);
  c.field("color", &D::color);
  c.field("alpha", &D::alpha);
  c.field("blurX", &D::blurX);
  c.field("blurY", &D::blurY);
  c.field("strength", &D::strength);
  c.field("quality", &D::quality);
  c.field("inner", &D::inner);
  c.field("knockout", &D::knockout);
  c.field("hideObject", &D::hideObject);
}

}  // namespace nme::filters
