#pragma once

#include <cstdint>

#include "rt/Std.h"

namespace q3d::animators {

// Animation times are 32-bit milliseconds whose sums and differences wrap
// like the clock's; conversions from floating point truncate toward zero.
inline int addTime(int a, int b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline int subTime(int a, int b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline int truncTime(double v) { return rt::Std::toInt(v); }

}  // namespace q3d::animators
