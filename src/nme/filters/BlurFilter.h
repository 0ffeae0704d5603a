#pragma once

#include "nme/filters/BitmapFilter.h"

namespace nme::filters {

// Blurs the picture: a box blur of blurX by blurY pixels, repeated
// `quality` times (three passes come close to a Gaussian).
class BlurFilter : public BitmapFilter {
  QN_OBJECT(BlurFilter)
 public:
  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_BLUR = 4;  // blurX and blurY
  static constexpr int DEFAULT_QUALITY = 1;

  explicit BlurFilter(double blurX = DEFAULT_BLUR, double blurY = DEFAULT_BLUR, int quality = DEFAULT_QUALITY)
      : blurX(blurX), blurY(blurY), quality(quality) {}

  double blurX;
  double blurY;
  int quality;

  std::shared_ptr<BitmapFilter> clone() const override { return std::make_shared<BlurFilter>(*this); }
  Margin nmeMargin() const override;
  void nmeApply(backend::MutablePixelView pixels) const override;
};

}  // namespace nme::filters
