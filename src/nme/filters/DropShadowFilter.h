#pragma once

#include <cstdint>

#include "nme/filters/BitmapFilter.h"

namespace nme::filters {

// A shadow of the picture's shape, `distance` pixels away at `angle`
// degrees (0 to the right, 90 down), blurred; inner shades the inside of
// the shape, knockout and hideObject leave the shadow alone.
class DropShadowFilter : public BitmapFilter {
  QN_OBJECT(DropShadowFilter)
 public:
  explicit DropShadowFilter(double distance = 4, double angle = 45, int color = 0, double alpha = 1,
                            double blurX = 4, double blurY = 4, double strength = 1, int quality = 1,
                            bool inner = false, bool knockout = false, bool hideObject = false)
      : distance(distance), angle(angle), color(color), alpha(alpha), blurX(blurX), blurY(blurY),
        strength(strength), quality(quality), inner(inner), knockout(knockout), hideObject(hideObject) {}

  double distance;
  double angle;
  int color;
  double alpha;
  double blurX;
  double blurY;
  double strength;
  int quality;
  bool inner;
  bool knockout;
  bool hideObject;

  std::shared_ptr<BitmapFilter> clone() const override { return std::make_shared<DropShadowFilter>(*this); }
  Margin nmeMargin() const override;
  void nmeApply(backend::MutablePixelView pixels) const override;

  // The shadow's offset in whole pixels.
  void nmeOffset(int& dx, int& dy) const;
};

}  // namespace nme::filters
