#pragma once

// Tolerant comparison of rendered images with each other and with PNG
// fixtures. Renderers differ in their last bits of anti-aliasing, so images
// are compared per channel with a tolerance, never byte for byte.
//
// Every test binary that links the platform layer links this helper.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nme/display/BitmapData.h"

namespace qntest {

struct ImageDiff {
  bool sameSize = false;
  int maxDelta = 0;     // the largest channel difference found
  long pixelsOver = 0;  // pixels with a channel difference above the tolerance
  long pixels = 0;
  int firstX = -1, firstY = -1;  // the first such pixel
  std::string describe() const;
};

// Compares two bitmaps channel by channel (unpremultiplied ARGB).
ImageDiff compareImages(const nme::display::BitmapData& a, const nme::display::BitmapData& b, int tolerance);

// Compares a bitmap with the PNG fixture at tests/fixtures/<fixture>. It
// passes when at most maxBadFraction of the pixels differ by more than
// `tolerance` in a channel. On failure the image is written beside the
// build tree for inspection; with QN_UPDATE_FIXTURES=1 in the environment
// the fixture is (re)written instead and the check passes.
::testing::AssertionResult matchesFixture(const nme::display::BitmapData& image, const std::string& fixture,
                                          int tolerance = 12, double maxBadFraction = 0.001);

}  // namespace qntest
