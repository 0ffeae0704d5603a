#pragma once

#include <cstdint>

#include "nme/filters/BitmapFilter.h"

namespace nme::filters {

// A glow of one colour around the picture's shape (or, inner, along the
// inside of its edges); knockout leaves the glow alone.
class GlowFilter : public BitmapFilter {
  QN_OBJECT(GlowFilter)
 public:
  explicit GlowFilter(int color = 0xFF0000, double alpha = 1, double blurX = 6, double blurY = 6, double strength = 2,
                      int quality = 1, bool inner = false, bool knockout = false)
      : color(color), alpha(alpha), blurX(blurX), blurY(blurY), strength(strength), quality(quality), inner(inner),
        knockout(knockout) {}

  int color;
  double alpha;
  double blurX;
  double blurY;
  double strength;
  int quality;
  bool inner;
  bool knockout;

  std::shared_ptr<BitmapFilter> clone() const override { return std::make_shared<GlowFilter>(*this); }
  Margin nmeMargin() const override;
  void nmeApply(backend::MutablePixelView pixels) const override;
};

}  // namespace nme::filters
