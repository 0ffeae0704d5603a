// The particle geometry helper (copies of a geometry per particle packed
// into shared sub-geometries, placed by their transforms) and the
// sprite-sheet helper (frames painted into grid cells of power-of-two
// sheets, and the clip node of those cells).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Matrix3D.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/tools/helpers/ParticleGeometryHelper.h"
#include "q3d/tools/helpers/SpriteSheetHelper.h"
#include "q3d/tools/helpers/data/ParticleGeometryTransform.h"
#include "rt/Error.h"

namespace {

using q3d::core::base::CompactSubGeometry;
using q3d::core::base::Geometry;
using q3d::tools::helpers::ParticleGeometryHelper;
using q3d::tools::helpers::SpriteSheetHelper;
using q3d::tools::helpers::data::ParticleGeometryTransform;

// A compact sub-geometry of `vertices` vertices (every value its own
// position in the list) and `triangles` triangles over them.
std::shared_ptr<CompactSubGeometry> source(int vertices, int triangles) {
  auto sub = std::make_shared<CompactSubGeometry>();
  auto data = std::make_shared<std::vector<double>>(static_cast<std::size_t>(vertices) * 13);
  for (std::size_t i = 0; i < data->size(); ++i) (*data)[i] = static_cast<double>(i);
  sub->updateData(data);
  auto idx = std::make_shared<std::vector<std::uint32_t>>();
  for (int t = 0; t < triangles; ++t)
    for (int k = 0; k < 3; ++k) idx->push_back(static_cast<std::uint32_t>((t + k) % vertices));
  sub->updateIndexData(idx);
  return sub;
}

std::shared_ptr<Geometry> geometryOf(std::vector<std::shared_ptr<q3d::core::base::SubGeometryBase>> subs) {
  auto g = std::make_shared<Geometry>();
  for (const auto& s : subs) g->addSubGeometry(s);
  return g;
}

TEST(ParticleGeometryHelper, CopiesShareASubGeometryUntilItIsFull) {
  auto g = geometryOf({source(24, 12)});
  auto one = ParticleGeometryHelper::generateGeometry(std::vector<q3d::core::base::GeometryPtr>(100, g));
  ASSERT_EQ(one->get_subGeometries().size(), 1u);
  EXPECT_EQ(one->numParticles, 100);
  const auto& sub = *one->get_subGeometries()[0];
  EXPECT_EQ(sub.get_numVertices(), 2400);
  ASSERT_EQ(sub.get_indexData()->size(), 3600u);
  EXPECT_EQ((*sub.get_indexData())[36 * 7 + 1], 24u * 7 + 1);  // particle 7's indices, raised by 24 x 7
  ASSERT_EQ(one->particles->size(), 100u);
  EXPECT_EQ((*one->particles)[3]->startVertexIndex, 72);
  EXPECT_EQ((*one->particles)[3]->particleIndex, 3);

  // 1000-vertex copies: 65 fit the first group, the 66th starts another.
  auto big = geometryOf({source(1000, 1)});
  auto two = ParticleGeometryHelper::generateGeometry(std::vector<q3d::core::base::GeometryPtr>(66, big));
  ASSERT_EQ(two->get_subGeometries().size(), 2u);
  EXPECT_EQ(two->get_subGeometries()[0]->get_numVertices(), 65000);
  EXPECT_EQ((*two->particles)[65]->startVertexIndex, 0);
  EXPECT_EQ((*two->particles)[65]->subGeometry, two->get_subGeometries()[1]);
  EXPECT_TRUE(ParticleGeometryHelper::generateGeometry({})->get_subGeometries().empty());
}

TEST(ParticleGeometryHelper, SourcesAtEachPositionGroupTogetherAndEmptyGroupsAreLeftOut) {
  auto pair = geometryOf({source(3, 1), source(4, 1)});
  auto triple = geometryOf({source(3, 1), source(4, 1), source(5, 1)});
  auto result = ParticleGeometryHelper::generateGeometry({pair, pair, triple});
  ASSERT_EQ(result->get_subGeometries().size(), 3u);
  EXPECT_EQ(result->get_subGeometries()[0]->get_numVertices(), 9);
  EXPECT_EQ(result->get_subGeometries()[1]->get_numVertices(), 12);
  EXPECT_EQ(result->get_subGeometries()[2]->get_numVertices(), 5);
  // A first source larger than a group leaves an empty group behind: it is
  // not added (it would hold no triangle).
  const int saved = ParticleGeometryHelper::MAX_VERTEX;
  ParticleGeometryHelper::MAX_VERTEX = 10;
  auto large = ParticleGeometryHelper::generateGeometry({geometryOf({source(12, 1)})});
  ParticleGeometryHelper::MAX_VERTEX = saved;
  ASSERT_EQ(large->get_subGeometries().size(), 1u);
  EXPECT_EQ(large->get_subGeometries()[0]->get_numVertices(), 12);
  // Not interleaved: an invalid cast.
  EXPECT_THROW(ParticleGeometryHelper::generateGeometry({geometryOf({std::make_shared<q3d::core::base::SubGeometry>()})}),
               rt::Error);
}

TEST(ParticleGeometryHelper, TransformsPlaceEachCopy) {
  auto g = geometryOf({source(1, 1)});
  auto moved = std::make_shared<ParticleGeometryTransform>();
  auto m = std::make_shared<nme::geom::Matrix3D>();
  m->appendTranslation(100, 0, 0);
  moved->set_vertexTransform(m);
  auto uv = std::make_shared<ParticleGeometryTransform>();
  uv->set_UVTransform(std::make_shared<nme::geom::Matrix>(2, 0, 0, 1, 0.5, 0));
  auto transforms = std::make_shared<std::vector<std::shared_ptr<ParticleGeometryTransform>>>(
      std::vector<std::shared_ptr<ParticleGeometryTransform>>{moved, uv});
  auto result = ParticleGeometryHelper::generateGeometry({g, g}, transforms);
  const auto& data = *std::static_pointer_cast<CompactSubGeometry>(result->get_subGeometries()[0])->get_vertexData();
  ASSERT_EQ(data.size(), 26u);
  // Moved: position shifted, normal and tangent as they were, UVs kept.
  EXPECT_EQ(std::vector<double>(data.begin(), data.begin() + 13),
            (std::vector<double>{100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // UV only: u = 2u + 0.5, v = v; the secondary pair unchanged.
  EXPECT_EQ(std::vector<double>(data.begin() + 13, data.end()),
            (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 18.5, 10, 11, 12}));
  // A missing entry fails.
  EXPECT_THROW(ParticleGeometryHelper::generateGeometry({g, g, g}, transforms), rt::Error);
}

// A 40 x 20 drawing whose frames show in its colour: frame f paints f.
struct Frames {
  std::shared_ptr<nme::display::Sprite> sprite = std::make_shared<nme::display::Sprite>();
  void show(int frame) {
    auto& g = *sprite->get_graphics();
    g.clear();
    g.beginFill(static_cast<std::uint32_t>(frame * 20), 1);
    g.drawRect(0, 0, 40, 20);
    g.endFill();
  }
};

TEST(SpriteSheetHelper, PaintsFramesIntoCellsOfPowerOfTwoSheets) {
  SpriteSheetHelper helper;
  Frames frames;
  frames.show(1);
  auto show = [&](int f) { frames.show(f); };
  // 10 frames on 2 x 2: three sheets, 512 x 256 for a wanted 300 x 256.
  auto sheets = helper.generateFromFrames(frames.sprite, 10, show, 2, 2, 300, 256);
  ASSERT_EQ(sheets.size(), 3u);
  const auto& third = *sheets[2]->get_bitmapData();
  EXPECT_EQ(third.get_width(), 512);
  EXPECT_EQ(third.get_height(), 256);
  // Cells of 256 x 128: frame 9 top left, frame 10 top right, the rest fill.
  EXPECT_EQ(third.getPixel(10, 10), 180u);
  EXPECT_EQ(third.getPixel(300, 100), 200u);
  EXPECT_EQ(third.getPixel(10, 200), 0u);
  EXPECT_EQ(sheets[0]->get_bitmapData()->getPixel(300, 200), 80u);  // frame 4
  EXPECT_EQ(helper.generateFromFrames(frames.sprite, 8, show, 2, 2, 64, 64).size(), 2u);
  EXPECT_TRUE(helper.generateFromFrames(frames.sprite, 0, show, 2, 2, 64, 64).empty());
  // A one-frame clip: one sheet.
  EXPECT_EQ(helper.generateFromMovieClip(std::make_shared<nme::display::MovieClip>(), 2, 2, 64, 64).size(), 1u);
  EXPECT_THROW(helper.generateFromMovieClip(nullptr, 2, 2, 64, 64), rt::Error);
  EXPECT_THROW(helper.generateFromFrames(frames.sprite, 4, show, 0, 2, 64, 64), rt::Error);
}

TEST(SpriteSheetHelper, ClipNodeFramesFollowTheCells) {
  SpriteSheetHelper helper;
  auto node = helper.generateSpriteSheetClipNode(std::string("walk"), 4, 2);
  EXPECT_EQ(node->get_name(), "walk");
  const auto& frames = node->get_frames();
  ASSERT_EQ(frames.size(), 8u);
  const double offsets[8][2] = {{0, 0}, {0.25, 0}, {0.5, 0}, {0.75, 0}, {0, 0.5}, {0.25, 0.5}, {0.5, 0.5}, {0.75, 0.5}};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(frames[i]->offsetU, offsets[i][0]) << i;
    EXPECT_EQ(frames[i]->offsetV, offsets[i][1]) << i;
    EXPECT_EQ(frames[i]->scaleU, 0.25);
    EXPECT_EQ(frames[i]->scaleV, 0.5);
    EXPECT_EQ(frames[i]->mapID, 0);
    EXPECT_EQ(node->get_durations()[i], 16u);
  }
  auto part = helper.generateSpriteSheetClipNode(std::nullopt, 4, 2, 2, 3, 12);
  EXPECT_EQ(part->get_name(), "null");
  ASSERT_EQ(part->get_frames().size(), 9u);
  EXPECT_EQ(part->get_frames()[0]->offsetU, 0.75);
  EXPECT_EQ(part->get_frames()[5]->mapID, 1);
  EXPECT_EQ(part->get_frames()[5]->offsetU, 0);
  EXPECT_EQ(part->get_frames()[8]->offsetU, 0.75);
  struct Case {
    int maps, from, to;
    std::size_t frames;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 0, 8}, {-3, 0, 0, 8}, {1, 2, 1, 6}, {1, 0, 99, 8}, {1, 3, 3, 0}}) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(helper.generateSpriteSheetClipNode(std::string("x"), 4, 2, c.maps, c.from, c.to)->get_frames().size(), c.frames);
  }
  EXPECT_THROW(helper.generateSpriteSheetClipNode(std::string("x"), 2, 2, 1, 5), rt::Error);
  EXPECT_THROW(helper.generateSpriteSheetClipNode(std::string("x"), 2, -1), rt::Error);
}

}  // namespace
