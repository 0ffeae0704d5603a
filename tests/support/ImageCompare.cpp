/*
 * Counts the pixels in which two bitmaps differ by more than a tolerance and turns that count into
 * a gtest result against a stored PNG. matchesFixture loads the expected image, hands both to
 * compareImages and judges the returned ImageDiff by its share of bad pixels. The same ImageDiff
 * then words the failure message through describe(). In update mode nothing is compared.
 */
#include "support/ImageCompare.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qntest {

std::string ImageDiff::describe() const {
  if (!sameSize) return "sizes differ";
  return std::to_string(pixelsOver) + " of " + std::to_string(pixels) + " pixels differ (largest channel difference " +
         std::to_string(maxDelta) + ", first at " + std::to_string(firstX) + "," + std::to_string(firstY) + ")";
}

ImageDiff compareImages(const nme::display::BitmapData& a, const nme::display::BitmapData& b, int tolerance) {
  ImageDiff d;
  // Sizes that differ leave the other fields at their defaults, so sameSize must be tested before
  // the counts mean anything.
  if (a.get_width() != b.get_width() || a.get_height() != b.get_height()) return d;
  d.sameSize = true;
  d.pixels = static_cast<long>(a.get_width()) * a.get_height();
  for (int y = 0; y < a.get_height(); ++y)
    for (int x = 0; x < a.get_width(); ++x) {
      std::uint32_t p = a.getPixel32(x, y), q = b.getPixel32(x, y);
      int worst = 0;
      // Shifts 0, 8 and 16 are the colour channels and 24 is alpha, which counts however
      // transparent the pixels are. For 0x05FF0000 against 0x02000000 the red difference of 255 is
      // dropped, as both alphas are below 8, and worst ends as 3.
      for (int shift = 0; shift < 32; shift += 8) {
        int delta = std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
        // Colour hardly matters where both are nearly transparent.
        if (shift < 24 && (p >> 24) < 8 && (q >> 24) < 8) delta = 0;
        worst = std::max(worst, delta);
      }
      d.maxDelta = std::max(d.maxDelta, worst);
      if (worst > tolerance) {
        if (d.pixelsOver == 0) {
          d.firstX = x;
          d.firstY = y;
        }
        ++d.pixelsOver;
      }
    }
  return d;
}

::testing::AssertionResult matchesFixture(const nme::display::BitmapData& image, const std::string& fixture,
                                          int tolerance, double maxBadFraction) {
  std::filesystem::path path = std::filesystem::path(QN_FIXTURES_DIR) / fixture;
  const char* update = std::getenv("QN_UPDATE_FIXTURES");
  if (update && std::string(update) == "1") {
    auto png = image.encodeBytes("png");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return ::testing::AssertionSuccess() << "fixture written";
  }
  std::shared_ptr<nme::display::BitmapData> expected;
  try {
    expected = nme::display::BitmapData::load(path.string());
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "cannot read fixture " << path << ": " << e.what()
                                         << " (run with QN_UPDATE_FIXTURES=1 to write it)";
  }
  ImageDiff d = compareImages(image, *expected, tolerance);
  // The allowance is rounded down: at 0.001 an image of 50 by 50 has 2500 pixels and may have 2
  // bad ones, while one of 30 by 30 may have none.
  if (d.sameSize && d.pixelsOver <= static_cast<long>(maxBadFraction * static_cast<double>(d.pixels)))
    return ::testing::AssertionSuccess();
  std::filesystem::path actual = std::filesystem::path(QN_BINARY_DIR) / "test-output" / fixture;
  std::filesystem::create_directories(actual.parent_path());
  auto png = image.encodeBytes("png");
  std::ofstream(actual, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return ::testing::AssertionFailure() << fixture << ": " << d.describe() << "; the rendered image is at " << actual;
}

}  // namespace qntest
