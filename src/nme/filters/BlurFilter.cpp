/*
 * Turns blur amounts and quality into radii and passes for the shared box blur kernel, with the
 * margin computed from the same figures.
 */
#include "nme/filters/BlurFilter.h"

#include "nme/filters/FilterKernels.h"
#include "rt/Bind.h"

namespace nme::filters {

// Every pass spreads the picture by one more radius: blur 4 has radius 2, so three passes need 6
// pixels.
BitmapFilter::Margin BlurFilter::nmeMargin() const {
  int n = kernels::passes(quality);
  int x = kernels::blurRadius(blurX) * n, y = kernels::blurRadius(blurY) * n;
  return {x, y, x, y};
}

void BlurFilter::nmeApply(backend::MutablePixelView pixels) const {
  kernels::blur(pixels, kernels::blurRadius(blurX), kernels::blurRadius(blurY), kernels::passes(quality));
}

QN_REGISTER_CLASS(BlurFilter, "nme.filters.BlurFilter", BitmapFilter) {
  c.ctor<double, double, int>(BlurFilter::DEFAULT_BLUR, BlurFilter::DEFAULT_BLUR, BlurFilter::DEFAULT_QUALITY);
  c.field("blurX", &BlurFilter::blurX);
  c.field("blurY", &BlurFilter::blurY);
  c.field("quality", &BlurFilter::quality);
}

}  // namespace nme::filters
