#pragma once

#include "rt/Object.h"

namespace q3d::core::math {

// Conversion factors between degrees and radians.
class MathConsts : public rt::Object {
  QN_OBJECT(MathConsts)
 public:
  static constexpr double RADIANS_TO_DEGREES = 180.0 / 3.141592653589793;
  static constexpr double DEGREES_TO_RADIANS = 3.141592653589793 / 180.0;
};

}  // namespace q3d::core::math
