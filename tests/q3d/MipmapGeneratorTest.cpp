// Mip chains made on the CPU and uploaded level by level, read back from a
// real GPU texture: drawing a texture of side s into a back buffer of side
// s / 2^k with nearest mip filtering shows exactly level k.

#include <gtest/gtest.h>

#include "GpuTextureSupport.h"
#include "nme/display3D/textures/CubeTexture.h"
#include "nme/display3D/textures/Texture.h"
#include "q3d/materials/utils/MipmapGenerator.h"
#include "q3d/textures/BitmapCubeTexture.h"
#include "rt/Error.h"

namespace {

using nme::display::BitmapData;
using q3d::materials::utils::MipmapGenerator;
using q3dtest::bitmapOf;

class MipmapGeneratorTest : public q3dtest::GpuTextureTest {};

TEST_F(MipmapGeneratorTest, LevelsOfA2DTextureAreAreaAverages) {
  // 4 x 4, opaque: the top-left block is red and black, the rest grey steps.
  const std::vector<std::uint32_t> pixels = {
      0xFFFF0000, 0xFF000000, 0xFF101010, 0xFF303030,  //
      0xFF000000, 0xFFFF0000, 0xFF505050, 0xFF707070,  //
      0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFFFF,  //
      0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000,
  };
  auto texture = ctx->createTexture(4, 4, nme::display3D::Context3DTextureFormat::BGRA, false);
  MipmapGenerator::generateMipMaps(bitmapOf(4, 4, pixels, false), texture);
  EXPECT_EQ(texture->nmeTexture().levels(), 3);
  EXPECT_EQ(MipmapGenerator::_rect->width, 1);

  struct Case {
    int side, x, y;
    std::uint32_t expected;
  };
  // Level 1 (2 x 2) and level 2 (1 x 1), worked out by hand: (a + b + c + d + 2) / 4 per channel.
  for (const Case& c : {Case{4, 1, 0, 0xFF000000}, Case{2, 0, 0, 0xFF800000}, Case{2, 1, 0, 0xFF404040},
                        Case{2, 0, 1, 0xFF0000FF}, Case{2, 1, 1, 0xFFBFBFBF},
                        // all sixteen: r 1531 / 16, g 1021 / 16, b 2041 / 16, rounded
                        Case{1, 0, 0, 0xFF604080}}) {
    auto shown = show(texture, c.side, c.side);
    EXPECT_EQ(shown->getPixel32(c.x, c.y), c.expected) << "side " << c.side << " at " << c.x << ", " << c.y << ": "
                                                      << std::hex << shown->getPixel32(c.x, c.y);
  }
}

TEST_F(MipmapGeneratorTest, LevelCountsFollowTheLargerSide) {
  for (auto [w, h, levels] : {std::tuple{1, 1, 1}, {4, 1, 3}, {256, 64, 9}, {16, 16, 5}}) {
    auto texture = ctx->createTexture(w, h, nme::display3D::Context3DTextureFormat::BGRA, false);
    MipmapGenerator::generateMipMaps(std::make_shared<BitmapData>(w, h), texture);
    EXPECT_EQ(texture->nmeTexture().levels(), levels) << w << " x " << h;
    texture->dispose();
  }
  EXPECT_THROW(MipmapGenerator::generateMipMaps(nullptr, ctx->createTexture(2, 2, {}, false)), rt::Error);
  EXPECT_THROW(MipmapGenerator::generateMipMaps(std::make_shared<BitmapData>(2, 2), nullptr), rt::Error);
}

TEST_F(MipmapGeneratorTest, CubeFacesGetTheirOwnChainsWithAlphaKept) {
  // Face k is 2 x 2; its level 1 is one pixel, the average of the four.
  std::vector<nme::display::BitmapDataPtr> faces;
  const std::vector<std::vector<std::uint32_t>> pixels = {
      {0xFFFF0000, 0xFFFF0000, 0xFF000000, 0xFF000000},  // +X: half red → 0x80 red
      {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00},  // -X: green
      {0xFF0000FF, 0xFF000000, 0xFF000000, 0xFF000000},  // +Y: a quarter blue → 0x40
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000},  // -Y: 0xBF grey
      {0xFFFFFFFF, 0x00000000, 0x00000000, 0x00000000},  // +Z: a quarter of white, transparent elsewhere
      {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080},  // -Z: grey
  };
  for (const auto& p : pixels) faces.push_back(bitmapOf(2, 2, p, true));
  q3d::textures::BitmapCubeTexture cube(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
  auto gpu = cube.getTextureForStage3D(proxy);
  EXPECT_EQ(gpu->nmeTexture().levels(), 2);

  // A direction per face centre: the whole face into one pixel (2 texels a pixel: level 1).
  // v0 = base + u·du + v·dv, with (u, v) from the quad.
  struct Face {
    std::vector<double> base, du, dv;
    std::uint32_t expected;
  };
  const std::vector<Face> table = {
      {{1, 1, 1, 0}, {0, 0, -2, 0}, {0, -2, 0, 0}, 0xFF800000},
      {{-1, 1, -1, 0}, {0, 0, 2, 0}, {0, -2, 0, 0}, 0xFF00FF00},
      {{-1, 1, -1, 0}, {2, 0, 0, 0}, {0, 0, 2, 0}, 0xFF000040},
      {{-1, -1, 1, 0}, {2, 0, 0, 0}, {0, 0, -2, 0}, 0xFFBFBFBF},
      {{-1, 1, 1, 0}, {2, 0, 0, 0}, {0, -2, 0, 0}, 0x40FFFFFF},
      {{1, 1, -1, 0}, {-2, 0, 0, 0}, {0, -2, 0, 0}, 0xFF808080},
  };
  const char* vertex =
      "mov op, va0\n"
      "mul vt0, vc1, va1.xxxx\n"
      "mul vt1, vc2, va1.yyyy\n"
      "add vt0, vt0, vt1\n"
      "add v0, vt0, vc0\n";
  for (std::size_t k = 0; k < table.size(); ++k) {
    std::vector<double> constants = table[k].base;
    constants.insert(constants.end(), table[k].du.begin(), table[k].du.end());
    constants.insert(constants.end(), table[k].dv.begin(), table[k].dv.end());
    auto shown = show(gpu, 1, 1, "tex oc, v0, fs0 <cube,nearest,mipnearest>\n", vertex, constants);
    const std::uint32_t got = shown->getPixel32(0, 0);
    // Alpha read back unpremultiplied: a step of rounding either way.
    EXPECT_NEAR(static_cast<int>(got >> 24), static_cast<int>(table[k].expected >> 24), 1) << "face " << k;
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((table[k].expected >> shift) & 0xFF),
                  k == 4 ? 4 : 1)
          << "face " << k << std::hex << " got " << got;
  }
  cube.dispose();
}

}  // namespace
