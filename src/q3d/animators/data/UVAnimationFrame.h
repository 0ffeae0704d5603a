#pragma once

#include <memory>

#include "rt/Object.h"

namespace q3d::animators::data {

// One key frame of UV animation: offsets, scales about the centre (0.5,
// 0.5) and a rotation about it in degrees.
class UVAnimationFrame : public rt::Object {
  QN_OBJECT(UVAnimationFrame)
 public:
  static constexpr double DEFAULT_SCALE = 1;  // scaleU and scaleV

  explicit UVAnimationFrame(double offsetU = 0, double offsetV = 0, double scaleU = DEFAULT_SCALE,
                            double scaleV = DEFAULT_SCALE, double rotation = 0)
      : offsetU(offsetU), offsetV(offsetV), scaleU(scaleU), scaleV(scaleV), rotation(rotation) {}

  double offsetU, offsetV, scaleU, scaleV, rotation;
};

using UVAnimationFramePtr = std::shared_ptr<UVAnimationFrame>;

}  // namespace q3d::animators::data
