/*
 * Draws a glow with the same shade kernel as the drop shadow, leaving the offset at zero so that
 * the colour spreads evenly around the shape.
 */
#include "nme/filters/GlowFilter.h"

#include "nme/filters/FilterKernels.h"
#include "rt/Bind.h"

namespace nme::filters {

BitmapFilter::Margin GlowFilter::nmeMargin() const {
  // An inner glow stays within the source's alpha and needs no room outside.
  if (inner) return {};
  int n = kernels::passes(quality);
  // Blur 6 has radius 3, so one pass needs 3 pixels on each side and three passes need 9.
  int x = kernels::blurRadius(blurX) * n, y = kernels::blurRadius(blurY) * n;
  return {x, y, x, y};
}

void GlowFilter::nmeApply(backend::MutablePixelView pixels) const {
  kernels::Shade s;
  s.color = static_cast<std::uint32_t>(color) & 0xFFFFFF;
  s.alpha = alpha;
  s.radiusX = kernels::blurRadius(blurX);
  s.radiusY = kernels::blurRadius(blurY);
  s.passes = kernels::passes(quality);
  // Scales the blurred alpha before it is capped at 1: at strength 2, a blurred alpha of 0.5 is
  // already full.
  s.strength = strength;
  s.inner = inner;
  s.knockout = knockout;
  kernels::shade(pixels, s);
}

QN_REGISTER_CLASS(GlowFilter, "nme.filters.GlowFilter", BitmapFilter) {
  using G = GlowFilter;
  // The defaults follow the constructor's parameter order, with DEFAULT_BLUR given once for blurX
  // and once for blurY.
  c.ctor<int, double, double, double, double, int, bool, bool>(G::DEFAULT_COLOR, G::DEFAULT_ALPHA, G::DEFAULT_BLUR,
                                                               G::DEFAULT_BLUR, G::DEFAULT_STRENGTH, G::DEFAULT_QUALITY,
                                                               G::DEFAULT_INNER, G::DEFAULT_KNOCKOUT);
  c.field("color", &G::color);
  c.field("alpha", &G::alpha);
  c.field("blurX", &G::blurX);
  c.field("blurY", &G::blurY);
  c.field("strength", &G::strength);
  c.field("quality", &G::quality);
  c.field("inner", &G::inner);
  c.field("knockout", &G::knockout);
}

}  // namespace nme::filters
