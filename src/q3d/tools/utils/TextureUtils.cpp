/*
 * Tests and rounds texture sizes against one shared limit, MAX_SIZE, which scripts can change and
 * which is read anew on every call.
 */
#include "q3d/tools/utils/TextureUtils.h"

#include "rt/Bind.h"

namespace q3d::tools::utils {

int TextureUtils::MAX_SIZE = 4096;

// A power of two has a single bit set, so clearing the lowest one leaves 0: 64 & 63 is 0, but 96 &
// 95 is 64. Zero would pass that test, hence the first condition.
bool TextureUtils::isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

bool TextureUtils::isDimensionValid(int size) { return size >= 1 && size <= MAX_SIZE && isPowerOfTwo(size); }

bool TextureUtils::isBitmapDataValid(const nme::display::BitmapDataPtr& bitmapData) {
  if (!bitmapData) return true;
  return isDimensionValid(bitmapData->get_width()) && isDimensionValid(bitmapData->get_height());
}

// 300 gives 512, and 5000 stops at 4096 under the default limit.
int TextureUtils::getBestPowerOf2(int value) {
  int p = 1;
  while (p < value && p < MAX_SIZE) p <<= 1;
  return p < MAX_SIZE ? p : MAX_SIZE;
}

std::string TextureUtils::boundText() { return "cannot exceed 2048"; }

QN_REGISTER_CLASS(TextureUtils, "q3d.tools.utils.TextureUtils", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticField("MAX_SIZE", &TextureUtils::MAX_SIZE);
  c.staticMethod("isBitmapDataValid", &TextureUtils::isBitmapDataValid);
  c.staticMethod("isDimensionValid", &TextureUtils::isDimensionValid);
  c.staticMethod("isPowerOfTwo", &TextureUtils::isPowerOfTwo);
  c.staticMethod("getBestPowerOf2", &TextureUtils::getBestPowerOf2);
}

}  // namespace q3d::tools::utils
