/*
 * Registers the two angle factors as static fields; 90 times DEGREES_TO_RADIANS gives about
 * 1.5708.
 */
#include "q3d/core/math/MathConsts.h"

#include "rt/Bind.h"

namespace q3d::core::math {

QN_REGISTER_CLASS(MathConsts, "q3d.core.math.MathConsts", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticField("RADIANS_TO_DEGREES", &MathConsts::RADIANS_TO_DEGREES);
  c.staticField("DEGREES_TO_RADIANS", &MathConsts::DEGREES_TO_RADIANS);
}

}  // namespace q3d::core::math
