#pragma once

#include <string>

#include "nme/display/BitmapData.h"
#include "rt/Object.h"

namespace q3d::tools::utils {

// Size rules of GPU textures: power-of-two sides up to MAX_SIZE.
class TextureUtils : public rt::Object {
  QN_OBJECT(TextureUtils)
 public:
  // The largest side accepted: 4096 unless a script changes it.
  static int MAX_SIZE;

  // True for null; otherwise both sides are powers of two up to MAX_SIZE.
  static bool isBitmapDataValid(const nme::display::BitmapDataPtr& bitmapData);
  static bool isDimensionValid(int size);
  // Whatever MAX_SIZE holds.
  static bool isPowerOfTwo(int value);
  // The smallest power of two not below value (1 for values up to 1),
  // at most MAX_SIZE.
  static int getBestPowerOf2(int value);
  // The bound as the error texts name it. They keep their long-standing
  // wording, which names 2048 although MAX_SIZE (4096 unless changed) is
  // what the tests apply.
  static std::string boundText();
};

}  // namespace q3d::tools::utils
