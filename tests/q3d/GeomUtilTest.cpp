// Geometry and texture utilities: splitting large vertex lists into pieces
// within the GPU limits (vertices shared within a piece, joints carried
// whole, bad indices refused), interleaving, positions in parents, and the
// power-of-two rules of textures.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nme/display/BitmapData.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SkinnedSubGeometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/tools/utils/GeomUtil.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Error.h"

namespace {

using q3d::core::base::CompactSubGeometry;
using q3d::core::base::SkinnedSubGeometry;
using q3d::tools::utils::GeomUtil;
using q3d::tools::utils::TextureUtils;

// Each element is its own index times `step`, so a value found in a result tells which source
// element it came from, and different steps tell the lists apart.
std::shared_ptr<std::vector<double>> floats(std::size_t n, double step = 1) {
  auto v = std::make_shared<std::vector<double>>(n);
  for (std::size_t i = 0; i < n; ++i) (*v)[i] = static_cast<double>(i) * step;
  return v;
}

std::shared_ptr<std::vector<std::uint32_t>> indices(std::vector<std::uint32_t> v) {
  return std::make_shared<std::vector<std::uint32_t>>(std::move(v));
}

// `triangles` triangles, each of three fresh vertices: n = 3 x triangles.
std::shared_ptr<std::vector<std::uint32_t>> fresh(std::size_t triangles) {
  auto v = std::make_shared<std::vector<std::uint32_t>>(triangles * 3);
  for (std::size_t i = 0; i < v->size(); ++i) (*v)[i] = static_cast<std::uint32_t>(i);
  return v;
}

TEST(GeomUtil, SplitsOnlyPastTheLimits) {
  // 983025 indices and 196605 coordinates, the latter being 65535 vertices. The index limit is a
  // multiple of 3, so a full piece ends on a whole triangle.
  constexpr std::size_t MAX_INDICES = 15 * 65535, MAX_POSITIONS = 3 * 65535;
  auto pieces = [](std::size_t positions, std::size_t indexCount) {
    auto idx = std::make_shared<std::vector<std::uint32_t>>(indexCount, 0);
    return GeomUtil::fromVectors(floats(positions), idx, nullptr, nullptr, nullptr, nullptr, nullptr).size();
  };
  // 65534 vertices and one index fewer than the limit: still a single piece.
  EXPECT_EQ(pieces(MAX_POSITIONS - 3, MAX_INDICES - 1), 1u);
  // Past the index limit: all triangles on vertices 0, 1, 2 need two pieces.
  auto idx = std::make_shared<std::vector<std::uint32_t>>();
  // 327676 triangles make 983028 indices, one triangle more than a piece can hold.
  for (std::size_t i = 0; i < MAX_INDICES / 3 + 1; ++i) idx->insert(idx->end(), {0, 1, 2});
  auto split = GeomUtil::fromVectors(floats(9), idx, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0]->get_indexData()->size(), MAX_INDICES);
  // Repeated indices share one vertex within a piece, but nothing is shared between pieces: the
  // second has its own copies of the same three vertices.
  EXPECT_EQ(split[0]->get_numVertices(), 3);
  EXPECT_EQ(split[1]->get_indexData()->size(), 3u);
  EXPECT_EQ(split[1]->get_numVertices(), 3);
  // Past the vertex limit: pieces of at most 65535 vertices, in order.
  auto many = GeomUtil::fromVectors(floats(3 * 65538), fresh(21846), nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(many.size(), 2u);
  EXPECT_EQ(many[0]->get_numVertices(), 65535);
  EXPECT_EQ(many[1]->get_numVertices(), 3);
  const auto& second = *many[1]->get_vertexData();
  EXPECT_EQ(second[0], many[0]->get_numVertices() * 3);  // the next source vertex comes first
}

TEST(GeomUtil, SplitPiecesKeepEveryAttributeOfTheirVertices) {
  // 65538 vertices in triangles; each vertex carries four joints.
  const std::size_t n = 65538;
  auto verts = floats(n * 3), uvs = floats(n * 2, 0.5), normals = floats(n * 3, 2), weights = floats(n * 4, 0.25);
  auto joints = std::make_shared<std::vector<std::uint32_t>>(n * 4);
  for (std::size_t i = 0; i < joints->size(); ++i) (*joints)[i] = static_cast<std::uint32_t>(i);
  auto pieces = GeomUtil::fromVectors(verts, fresh(n / 3), uvs, normals, nullptr, weights, joints);
  ASSERT_EQ(pieces.size(), 2u);
  auto last = std::dynamic_pointer_cast<SkinnedSubGeometry>(pieces[1]);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->get_jointsPerVertex(), 4);
  // 65535 here, because the vertices are used in source order. The second piece's vertex 0 thus
  // has its joints from source element 262140 on.
  const std::size_t first = static_cast<std::size_t>(pieces[0]->get_numVertices());  // source of the piece's vertex 0
  EXPECT_EQ((*last->get_jointIndexData())[3], first * 4 + 3);
  // Source weight 262142 x 0.25 = 65535.5, which a double holds exactly, so exact comparison
  // works.
  EXPECT_EQ((*last->get_jointWeightsData())[2], (first * 4 + 2) * 0.25);
  const auto& data = *last->get_vertexData();  // interleaved: normal at 3, u at 9
  // The source normal starts at element 196605 and its step is 2, giving 393210; u starts at
  // element 131070 and its step is 0.5, giving 65535.
  EXPECT_EQ(data[3], first * 3 * 2.0);
  EXPECT_EQ(data[9], first * 2 * 0.5);
  EXPECT_EQ(data[CompactSubGeometry::STRIDE + 3], (first + 1) * 3 * 2.0);
}

TEST(GeomUtil, IndicesThatNameNoVertexAreRefused) {
  // 3 is the first index past the three vertices 0..2. The largest 32-bit value also catches
  // arithmetic that wraps: multiplied by 3 in 32 bits, it would come out as another number.
  for (std::uint32_t bad : {3u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(GeomUtil::fromVectors(floats(9), indices({0, 1, bad}), nullptr, nullptr, nullptr, nullptr, nullptr),
                 rt::Error);
    // Three indices past the limit, so the list takes the splitting path, and the bad index sits
    // at the very end, where a check of the first piece alone would miss it.
    auto big = std::make_shared<std::vector<std::uint32_t>>(15 * 65535 + 3, 0);
    big->back() = bad;
    EXPECT_THROW(GeomUtil::fromVectors(floats(9), big, nullptr, nullptr, nullptr, nullptr, nullptr), rt::Error);
  }
  EXPECT_THROW(GeomUtil::fromVectors(nullptr, indices({}), nullptr, nullptr, nullptr, nullptr, nullptr), rt::Error);
  // No vertices and no indices give no pieces at all, rather than one empty piece.
  EXPECT_TRUE(GeomUtil::fromVectors(floats(0), indices({}), nullptr, nullptr).empty());
  // With an empty vertex list even index 0 names nothing.
  EXPECT_THROW(GeomUtil::fromVectors(floats(0), indices({0, 0, 0}), nullptr, nullptr), rt::Error);
}

TEST(GeomUtil, OnePieceKindsFollowTheListsGiven) {
  auto empty = std::make_shared<std::vector<double>>();
  auto joints = indices({0, 1, 2, 3, 4, 5, 6, 7});
  // An empty list counts as one not given: joints without weights make a plain sub-geometry, and
  // the empty normals leave it to derive its own.
  auto plain = GeomUtil::fromVectors(floats(6), indices({0, 1, 1}), empty, empty, empty, empty, joints);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<SkinnedSubGeometry>(plain[0]), nullptr);
  EXPECT_TRUE(plain[0]->get_autoDeriveVertexNormals());
  auto skinned = GeomUtil::fromVectors(floats(6), indices({0, 1, 1}), nullptr, nullptr, nullptr, floats(8), joints);
  // Joints per vertex come from the list lengths: 8 weights over 2 vertices make 4.
  EXPECT_EQ(std::dynamic_pointer_cast<SkinnedSubGeometry>(skinned[0])->get_jointsPerVertex(), 4);
  // Called directly, an empty but non-null weights list still yields the skinned kind, with 0
  // joints per vertex, unlike the plain result from fromVectors above.
  auto none = GeomUtil::constructSubGeometry(floats(6), indices({0, 1, 1}), nullptr, nullptr, nullptr, empty, joints);
  EXPECT_EQ(std::dynamic_pointer_cast<SkinnedSubGeometry>(none)->get_jointsPerVertex(), 0);
}

TEST(GeomUtil, InterleavesAndFindsPlaces) {
  auto data = GeomUtil::interleaveBuffers(2, floats(6, 1));
  ASSERT_EQ(data->size(), 26u);
  for (std::size_t i = 0; i < 26; ++i) {
    // A vertex takes 13 slots, so vertex 1's position starts at 13 and holds the source values 3,
    // 4, 5. Slots whose list is not given stay 0.
    const double want = i < 3 ? double(i) : (i >= 13 && i < 16 ? double(i - 10) : 0.0);
    EXPECT_EQ((*data)[i], want) << i;
  }
  EXPECT_TRUE(GeomUtil::interleaveBuffers(0, floats(6))->empty());
  auto full = GeomUtil::interleaveBuffers(1, floats(3), floats(3, 2), floats(3, 3), floats(2, 4), floats(2, 5));
  // The different steps show where each list lands: three-element lists at 0, 3 and 6, then pairs
  // at 9 and 11.
  EXPECT_EQ(*full, (std::vector<double>{0, 1, 2, 0, 2, 4, 0, 3, 6, 0, 4, 0, 5}));

  auto geometry = std::make_shared<q3d::core::base::Geometry>();
  // These pointers keep the sub-geometries alive after the geometry lets go of them, so the lookup
  // below fails for want of a parent and not because the object is gone.
  std::vector<std::shared_ptr<CompactSubGeometry>> subs;
  for (int i = 0; i < 3; ++i) {
    subs.push_back(std::static_pointer_cast<CompactSubGeometry>(
        GeomUtil::constructSubGeometry(floats(9), indices({0, 1, 2}), nullptr, nullptr, nullptr, nullptr, nullptr)));
    geometry->addSubGeometry(subs.back());
  }
  EXPECT_EQ(GeomUtil::getMeshSubgeometryIndex(subs[2]), 2);
  auto mesh = std::make_shared<q3d::entities::Mesh>(geometry);
  auto third = mesh->get_subMeshes()[2];
  EXPECT_EQ(GeomUtil::getMeshSubMeshIndex(third), 2);
  geometry->removeSubGeometry(subs[2]);
  EXPECT_THROW(GeomUtil::getMeshSubgeometryIndex(subs[2]), rt::Error);  // no parent any more
  EXPECT_THROW(GeomUtil::getMeshSubMeshIndex(third), rt::Error);
}

TEST(TextureUtils, PowersOfTwoWithinTheLargestSide) {
  // The limit is a static that other code shares, so it is put back at the end. The checks in
  // between are EXPECTs, which do not return early when they fail.
  const int saved = TextureUtils::MAX_SIZE;
  TextureUtils::MAX_SIZE = 4096;
  struct Case {
    int value;
    bool power, dimension;
    int best;
  };
  // 8192 is a power of two but too large a side. 4097 would round up to 8192 and is capped at
  // 4096, while zero and negative values give 1.
  for (const Case& c : std::vector<Case>{{-4, false, false, 1},
                                         {0, false, false, 1},
                                         {1, true, true, 1},
                                         {3, false, false, 4},
                                         {1000, false, false, 1024},
                                         {4096, true, true, 4096},
                                         {4097, false, false, 4096},
                                         {5000, false, false, 4096},
                                         {8192, true, false, 4096}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TextureUtils::isPowerOfTwo(c.value), c.power);
    EXPECT_EQ(TextureUtils::isDimensionValid(c.value), c.dimension);
    EXPECT_EQ(TextureUtils::getBestPowerOf2(c.value), c.best);
  }
  // A missing bitmap passes; a given one needs both sides valid, and 100 is not a power of two.
  EXPECT_TRUE(TextureUtils::isBitmapDataValid(nullptr));
  EXPECT_TRUE(TextureUtils::isBitmapDataValid(std::make_shared<nme::display::BitmapData>(256, 128)));
  EXPECT_FALSE(TextureUtils::isBitmapDataValid(std::make_shared<nme::display::BitmapData>(256, 100)));
  TextureUtils::MAX_SIZE = 2048;
  // The limit is read at the time of the call: 3000 would round up to 4096 and now stops at 2048.
  EXPECT_EQ(TextureUtils::getBestPowerOf2(3000), 2048);
  TextureUtils::MAX_SIZE = saved;
}

}  // namespace
