#pragma once

#include <cstdint>

#include "nme/filters/BitmapFilter.h"

namespace nme::filters {

// A glow of one colour around the picture's shape (or, inner, along the
// inside of its edges); knockout leaves the glow alone.
class GlowFilter : public BitmapFilter {
  QN_OBJECT(GlowFilter)
 public:
  // The defaults, which the binding states by these names too.
  static constexpr int DEFAULT_COLOR = 0xFF0000;
  static constexpr double DEFAULT_ALPHA = 1;
  static constexpr double DEFAULT_BLUR = 6;  // blurX and blurY
  static constexpr double DEFAULT_STRENGTH = 2;
  static constexpr int DEFAULT_QUALITY = 1;
  static constexpr bool DEFAULT_INNER = false;
  static constexpr bool DEFAULT_KNOCKOUT = false;

  explicit GlowFilter(int color = DEFAULT_COLOR, double alpha = DEFAULT_ALPHA, double blurX = DEFAULT_BLUR,
                      double blurY = DEFAULT_BLUR, double strength = DEFAULT_STRENGTH, int quality = DEFAULT_QUALITY,
                      bool inner = DEFAULT_INNER, bool knockout = DEFAULT_KNOCKOUT)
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
