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
  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_DISTANCE = 4;
  static constexpr double DEFAULT_ANGLE = 45;
  static constexpr int DEFAULT_COLOR = 0;
  static constexpr double DEFAULT_ALPHA = 1;
  static constexpr double DEFAULT_BLUR = 4;  // blurX and blurY
  static constexpr double DEFAULT_STRENGTH = 1;
  static constexpr int DEFAULT_QUALITY = 1;
  static constexpr bool DEFAULT_INNER = false;
  static constexpr bool DEFAULT_KNOCKOUT = false;
  static constexpr bool DEFAULT_HIDE_OBJECT = false;

  explicit DropShadowFilter(double distance = DEFAULT_DISTANCE, double angle = DEFAULT_ANGLE, int color = DEFAULT_COLOR,
                            double alpha = DEFAULT_ALPHA, double blurX = DEFAULT_BLUR, double blurY = DEFAULT_BLUR,
                            double strength = DEFAULT_STRENGTH, int quality = DEFAULT_QUALITY,
                            bool inner = DEFAULT_INNER, bool knockout = DEFAULT_KNOCKOUT,
                            bool hideObject = DEFAULT_HIDE_OBJECT)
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
