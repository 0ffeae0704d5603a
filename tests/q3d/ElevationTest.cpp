// The height-map terrain: its grid, the pixels each vertex samples, the
// clamping of samples, height queries inside and beyond the terrain, the
// smoothed copy of the map, and what its setters do and leave to a rebuild.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nme/display/BitmapData.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/extrusions/Elevation.h"
#include "rt/Error.h"

namespace {

using nme::display::BitmapData;
using q3d::extrusions::Elevation;

// A map whose blue channel is its column number, with the row number in red.
std::shared_ptr<BitmapData> ramp(int w, int h) {
  auto map = std::make_shared<BitmapData>(w, h, false, 0);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) map->setPixel(x, y, static_cast<std::uint32_t>((y & 0xFF) << 16 | (x & 0xFF)));
  return map;
}

std::shared_ptr<BitmapData> flat(std::uint32_t rgb, int size = 4) { return std::make_shared<BitmapData>(size, size, false, rgb); }

double heightOf(Elevation& e, int vertex) { return (*e._subGeometry->get_vertexData())[static_cast<std::size_t>(vertex * 3 + 1)]; }

TEST(Elevation, DefaultGridSpansTheTerrain) {
  auto terrain = std::make_shared<Elevation>(nullptr, flat(0));
  auto& sub = *terrain->_subGeometry;
  EXPECT_EQ(sub.get_numVertices(), 961);
  EXPECT_EQ(sub.get_indexData()->size(), 5400u);
  EXPECT_EQ(sub.get_UVData()->size(), 1922u);
  const auto& v = *sub.get_vertexData();
  EXPECT_EQ(v[0], -500);
  EXPECT_EQ(v[2], -500);
  EXPECT_EQ(v[960 * 3], 500);
  EXPECT_EQ(v[960 * 3 + 2], 500);
  // The first cell's triangles, and the image's top row at v = 0 at +z.
  EXPECT_EQ(std::vector<std::uint32_t>(sub.get_indexData()->begin(), sub.get_indexData()->begin() + 6),
            (std::vector<std::uint32_t>{0, 31, 32, 0, 32, 1}));
  EXPECT_EQ((*sub.get_UVData())[1], 1);
  EXPECT_EQ((*sub.get_UVData())[960 * 2 + 1], 0);
  EXPECT_EQ(terrain->get_geometry()->get_subGeometries().size(), 1u);
}

TEST(Elevation, VerticesSampleTheBlueChannelWithinTheElevations) {
  auto terrain = std::make_shared<Elevation>(nullptr, ramp(256, 256));
  // uDiv = 255 / 30 = 8.5: column 1 samples pixel 8, column 30 pixel 255.
  EXPECT_DOUBLE_EQ(heightOf(*terrain, 1), 8 / 255.0 * 100);
  EXPECT_DOUBLE_EQ(heightOf(*terrain, 30), 100);
  struct Case {
    std::uint32_t pixel;
    int maxElevation, minElevation;
    double height;
  };
  for (const Case& c : std::vector<Case>{{0x00FF00, 255, 0, 0},
                                         {0x0000FF, 255, 0, 100},
                                         {0x000010, 255, 50, 50 / 255.0 * 100},
                                         // Crossed bounds: the maximum is tested first.
                                         {0x000096, 100, 200, 100 / 255.0 * 100},
                                         {0x000032, 100, 200, 200 / 255.0 * 100}}) {
    SCOPED_TRACE(c.pixel);
    auto e = std::make_shared<Elevation>(nullptr, flat(c.pixel), 1000, 100, 1000, 2, 2, c.maxElevation, c.minElevation);
    EXPECT_DOUBLE_EQ(heightOf(*e, 4), c.height);
    EXPECT_DOUBLE_EQ(e->getHeightAt(0, 0), c.height);
  }
}

TEST(Elevation, HeightQueriesReadTheMapAndItsEdgesBeyond) {
  // Red holds the row, so a blue of 0 everywhere but the last column.
  auto map = std::make_shared<BitmapData>(5, 5, false, 0);
  for (int y = 0; y < 5; ++y) map->setPixel(4, y, 0xFF);
  map->setPixel(0, 0, 0x80);  // the top row's first pixel
  auto terrain = std::make_shared<Elevation>(nullptr, map, 1000, 100, 1000, 4, 4);
  EXPECT_EQ(terrain->getHeightAt(500, 0), 100);          // the last column
  EXPECT_EQ(terrain->getHeightAt(5000, 0), 100);         // far beyond: still the edge
  EXPECT_EQ(terrain->getHeightAt(-500, 500), 0x80 / 255.0 * 100);  // the top row at +z
  EXPECT_EQ(terrain->getHeightAt(-5000, 5000), 0x80 / 255.0 * 100);
  EXPECT_EQ(terrain->getHeightAt(-500, -500), 0);        // the last row
  // A new width maps the queries at once and leaves the mesh.
  const auto before = *terrain->_subGeometry->get_vertexData();
  terrain->set_width(2000);
  EXPECT_EQ(terrain->getHeightAt(500, 0), 0);
  EXPECT_EQ(*terrain->_subGeometry->get_vertexData(), before);
  terrain->buildGeometry();
  EXPECT_EQ((*terrain->_subGeometry->get_vertexData())[0], -1000);
}

TEST(Elevation, SmoothedMapBlendsBlocksAndBecomesTheQueriedOne) {
  auto map = ramp(10, 10);
  auto plain = std::make_shared<Elevation>(nullptr, map, 1000, 100, 1000, 4, 4);
  auto smooth = std::make_shared<Elevation>(nullptr, map, 1000, 100, 1000, 4, 4, 255, 0, true);
  EXPECT_EQ(*smooth->_subGeometry->get_vertexData(), *plain->_subGeometry->get_vertexData());
  const auto& s = *smooth->get_smoothedHeightMap();
  ASSERT_EQ(s.get_width(), 10);
  ASSERT_EQ(s.get_height(), 10);
  EXPECT_FALSE(s.get_transparent());
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 10; ++y) {
      const std::uint32_t c = s.getPixel(x, y);
      ASSERT_TRUE((c & 0xFF) == (c >> 8 & 0xFF) && (c & 0xFF) == (c >> 16)) << x << "," << y << " is not grey";
    }
  // Block corners inside the map hold the samples there (blue = column).
  for (int corner : {0, 4, 8}) EXPECT_EQ(s.getPixel(corner, 4) & 0xFF, static_cast<std::uint32_t>(corner)) << corner;
  EXPECT_EQ(s.getPixel(2, 0) & 0xFF, 2u);  // half way along the first block
  EXPECT_EQ(smooth->getHeightAt(-500, 0), 0);
  // Queries read the smoothed map from now on (the centre is pixel 4, 4).
  smooth->get_smoothedHeightMap()->setPixel(4, 4, 0xFFFFFF);
  EXPECT_EQ(smooth->getHeightAt(0, 0), 100);
  EXPECT_DOUBLE_EQ(plain->getHeightAt(0, 0), 4 / 255.0 * 100);
  // Again: a new map replaces the old one.
  auto first = smooth->get_smoothedHeightMap();
  EXPECT_NE(smooth->generateSmoothedHeightMap(), first);
}

TEST(Elevation, SettersFlagAndInvalidateAsEachNeeds) {
  auto terrain = std::make_shared<Elevation>(nullptr, flat(0x40), 1000, 100, 1000, 2, 2);
  auto settle = [&] { terrain->get_bounds(); };
  settle();
  terrain->set_height(200);
  EXPECT_FALSE(terrain->get_boundsInvalid());
  terrain->set_minElevation(0);
  EXPECT_FALSE(terrain->get_boundsInvalid());
  terrain->set_segmentsH(2);
  EXPECT_TRUE(terrain->get_boundsInvalid());
  settle();
  terrain->set_segmentsH(4);
  terrain->buildGeometry();
  EXPECT_EQ(terrain->_subGeometry->get_numVertices(), 15);
  EXPECT_EQ(terrain->_subGeometry->get_UVData()->size(), 18u);  // until buildUVs
  terrain->buildUVs();
  EXPECT_EQ(terrain->_subGeometry->get_UVData()->size(), 30u);
  EXPECT_THROW(terrain->set_segmentsH(0), rt::Error);
  EXPECT_THROW(Elevation(nullptr, flat(0), 1000, 100, 1000, 0, 2), rt::Error);
  EXPECT_THROW(Elevation(nullptr, nullptr), rt::Error);
}

}  // namespace
