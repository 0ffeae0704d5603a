// A 2D bitmap texture that reports mip levels draws mip-filtered: a distant
// checker board averages to grey instead of aliasing.

#include <gtest/gtest.h>

#include "SceneFrame.h"
#include "nme/backend/gl/Device.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/primitives/PlaneGeometry.h"
#include "q3d/textures/BitmapTexture.h"

using namespace scenetest;

namespace {

// A checker board of one-texel squares far enough away that each pixel
// spans several texels: drawn with mip filtering it averages to an even
// grey, without it each pixel picks whichever texels it lands on.
double checkerVariance(bool mipmap) {
  Frame f(false);
  f.look(0, 0, -1500);
  auto board = std::make_shared<nme::display::BitmapData>(128, 128, false, 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) board->setPixel32(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
  // Without anisotropic filtering, which on a software renderer may
  // average level 0 by itself.
  auto material = std::make_shared<q3d::materials::TextureMaterial>(std::make_shared<q3d::textures::BitmapTexture>(board), true,
                                                                    false, mipmap, q3d::textures::Anisotropy::NONE);
  material->set_bothSides(true);
  f.add(std::make_shared<q3d::primitives::PlaneGeometry>(400, 400, 1, 1, false), material);
  auto pixels = f.draw();
  const auto [x0, y0] = f.pixelOf(-150, 150, 0);
  const auto [x1, y1] = f.pixelOf(150, -150, 0);
  double sum = 0, sum2 = 0;
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double v = channel(pixels->getPixel32(x, y), 1);
      sum += v;
      sum2 += v * v;
      ++n;
    }
  EXPECT_GT(n, 50) << "the board is too small to measure";
  const double mean = sum / n;
  if (mipmap) {
    EXPECT_NEAR(mean, 128, 24) << "mip filtering averages black and white";
  }
  return sum2 / n - mean * mean;
}

TEST(MipChain, DistantCheckerBoardAveragesWhenMipFiltered) {
  if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  const double aliased = checkerVariance(false), filtered = checkerVariance(true);
  EXPECT_GT(aliased, 1000) << "the board should alias without mip filtering";
  EXPECT_LT(filtered, aliased / 10) << "variance " << filtered << " with mip filtering, " << aliased << " without";
}

}  // namespace
