#pragma once

#include "nme/filters/BitmapFilter.h"

namespace nme::filters {

// Blurs the picture: a box blur of blurX by blurY pixels, repeated
// `quality` times (three passes come close to a Gaussian).
class BlurFilter : public BitmapFilter {
  QN_OBJECT(BlurFilter)
 public:
  explicit BlurFilter(double blurX = 4, double blurY = 4, int quality = 1)
      : blurX(blurX), blurY(blurY), quality(quality) {}

  double blurX;
  double blurY;
  int quality;

  std::shared_ptr<BitmapFilter> clone() const override { return std::make_shared<BlurFilter>(*this); }
  Margin nmeMargin() const override;
  void nmeApply(backend::MutablePixelView pixels) const override;
};

}  // namespace nme::filters
