// Segments in their set: the vertex blocks and indices of each batch, keys
// and places kept in step by additions and removals, the lazy uploads of
// the batches on a real GPU context, and the wireframe shapes built on it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "MaterialTestSupport.h"
#include "nme/geom/Vector3D.h"
#include "q3d/bounds/BoundingSphere.h"
#include "q3d/containers/ObjectContainer3D.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/entities/SegmentSet.h"
#include "q3d/materials/SegmentMaterial.h"
#include "q3d/primitives/LineSegment.h"
#include "q3d/primitives/WireframeCube.h"
#include "q3d/primitives/WireframeSphere.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace {

using nme::geom::Vector3D;
using q3d::entities::SegmentSet;
using q3d::primitives::LineSegment;
using q3d::primitives::WireframeCube;
using q3d::primitives::WireframeSphere;

std::shared_ptr<Vector3D> vec(double x, double y, double z) { return std::make_shared<Vector3D>(x, y, z); }

std::shared_ptr<LineSegment> line(double x0, double y0, double z0, double x1, double y1, double z1, int c0 = 0x333333,
                                  int c1 = 0x333333, double thickness = 1) {
  return std::make_shared<LineSegment>(vec(x0, y0, z0), vec(x1, y1, z1), c0, c1, thickness);
}

void expectPoint(const Vector3D& p, double x, double y, double z) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
  EXPECT_EQ(p.z, z);
}

const std::vector<double>& vertices(const SegmentSet& set, int subSet = 0) {
  return *set.get_subSets().at(static_cast<std::size_t>(subSet))->vertices;
}
const std::vector<std::uint32_t>& indices(const SegmentSet& set, int subSet = 0) {
  return *set.get_subSets().at(static_cast<std::size_t>(subSet))->indices;
}

TEST(Segment, ColoursThicknessAndItsSet) {
  auto s = std::make_shared<LineSegment>(vec(0, 0, 0), vec(1, 0, 0));
  EXPECT_EQ(s->get_index(), -1);
  EXPECT_EQ(s->get_subSetIndex(), -1);
  EXPECT_EQ(s->get_startColor(), 0x333333);
  EXPECT_EQ(s->get_endColor(), 0x333333);
  EXPECT_EQ(s->get_thickness(), 1);
  EXPECT_EQ(s->TYPE, "line");
  EXPECT_DOUBLE_EQ(s->startR(), 0.2);
  s->set_thickness(3);
  EXPECT_EQ(s->get_thickness(), 3);
  // Bits above the colour stay in the packed value only.
  s->set_endColor(0x7F00FF80);
  EXPECT_EQ(s->get_endColor(), 0x7F00FF80);
  EXPECT_DOUBLE_EQ(s->endR(), 0);
  EXPECT_DOUBLE_EQ(s->endG(), 1);
  EXPECT_DOUBLE_EQ(s->endB(), 128 / 255.0);
}

TEST(SegmentSet, BlocksIndicesAndBounds) {
  auto set = std::make_shared<SegmentSet>();
  EXPECT_EQ(set->get_segmentCount(), 0);
  EXPECT_EQ(set->get_subSetCount(), 1);
  EXPECT_FALSE(set->get_hasData());
  EXPECT_EQ(set->get_numVertices(), 0);
  EXPECT_EQ(set->get_vertexStride(), 11);
  EXPECT_EQ(set->get_assetType(), "segmentSet");
  EXPECT_FALSE(set->get_mouseEnabled());
  EXPECT_TRUE(std::dynamic_pointer_cast<q3d::bounds::BoundingSphere>(set->get_bounds()));
  EXPECT_EQ(set->get_bounds()->get_min()->x, -0.5);
  EXPECT_EQ(set->get_bounds()->get_max()->z, 0.5);
  EXPECT_TRUE(std::dynamic_pointer_cast<q3d::materials::SegmentMaterial>(set->get_material()));
  EXPECT_EQ(set->get_sourceEntity(), set.get());

  set->addSegment(line(0, 0, 0, 10, -2, 4, 0xFF0000, 0x0000FF, 2));
  EXPECT_TRUE(set->get_hasData());
  EXPECT_EQ(vertices(*set), (std::vector<double>{0,  0,  0, 10, -2, 4, 2, 1, 0, 0, 1,  //
                                                 10, -2, 4, 0,  0,  0, -2, 0, 0, 1, 1,  //
                                                 0,  0,  0, 10, -2, 4, -2, 1, 0, 0, 1,  //
                                                 10, -2, 4, 0,  0,  0, 2,  0, 0, 1, 1}));
  EXPECT_EQ(indices(*set), (std::vector<std::uint32_t>{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(set->get_subSets()[0]->numVertices, 4);
  EXPECT_EQ(set->get_bounds()->get_max()->x, 10);
  EXPECT_EQ(set->get_bounds()->get_min()->y, -2);

  auto second = line(1, 1, 1, 2, 2, 2);
  set->addSegment(second);
  EXPECT_EQ(second->get_index(), 44);
  EXPECT_EQ(std::vector<std::uint32_t>(indices(*set).begin() + 6, indices(*set).end()),
            (std::vector<std::uint32_t>{4, 5, 6, 7, 6, 5}));
  set->addSegment(line(0, 0, 0, 0, 0, 1));
  // Without a proxy the upload fails, after the batch was chosen.
  EXPECT_THROW(set->activateVertexBuffer(0, nullptr), rt::Error);
  EXPECT_EQ(set->get_numTriangles(), 6);
}

TEST(SegmentSet, RemovalKeepsKeysAndPlacesInStep) {
  auto set = std::make_shared<SegmentSet>();
  std::vector<std::shared_ptr<LineSegment>> s;
  for (int i = 0; i < 3; ++i) {
    s.push_back(line(i, 0, 0, i, 1, 0));
    set->addSegment(s.back());
  }
  set->removeSegmentByIndex(0);
  EXPECT_EQ(indices(*set), (std::vector<std::uint32_t>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5}));
  EXPECT_EQ(set->get_segmentCount(), 2);
  EXPECT_EQ(s[1]->get_index(), 0);
  EXPECT_EQ(s[2]->get_index(), 44);
  EXPECT_EQ(set->getSegment(0), s[1]);
  EXPECT_EQ(set->getSegment(1), s[2]);
  EXPECT_EQ(set->getSegment(2), nullptr);
  EXPECT_EQ(set->get_segmentRefs()[1]->index, 1);
  EXPECT_EQ(s[0]->get_index(), -1);
  EXPECT_EQ(s[0]->get_segmentsBase(), nullptr);
  EXPECT_EQ(vertices(*set)[0], 1);
  // A freed segment no longer reaches the set.
  s[0]->set_thickness(9);
  EXPECT_EQ(vertices(*set).size(), 88u);

  // Removed with disposal: its points go, it still names the set, and a
  // change of it then fails.
  set->removeSegment(s[2], true);
  EXPECT_EQ(s[2]->get_start(), nullptr);
  EXPECT_EQ(s[2]->get_segmentsBase(), set.get());
  EXPECT_THROW(s[2]->set_thickness(2), rt::Error);

  // Out of range, free or foreign: nothing happens.
  set->removeSegmentByIndex(5);
  set->removeSegment(s[0]);
  auto other = std::make_shared<SegmentSet>();
  auto foreign = line(0, 0, 0, 1, 1, 1);
  other->addSegment(foreign);
  set->removeSegment(foreign);
  EXPECT_EQ(set->get_segmentCount(), 1);
  EXPECT_EQ(other->get_segmentCount(), 1);
  EXPECT_THROW(set->getSegment(-1), rt::Error);

  // The last segment out: no data; back in: data again.
  set->removeSegment(s[1]);
  EXPECT_FALSE(set->get_hasData());
  EXPECT_EQ(set->get_bounds()->get_max()->x, 0.5);
  set->addSegment(s[1]);
  EXPECT_TRUE(set->get_hasData());

  // A segment moves between sets without leaving a block behind.
  set->addSegment(foreign);
  EXPECT_EQ(other->get_segmentCount(), 0);
  EXPECT_TRUE(vertices(*other).empty());
  EXPECT_EQ(foreign->get_segmentsBase(), set.get());
  set->addSegment(foreign);
  EXPECT_EQ(set->get_segmentCount(), 2);
  EXPECT_EQ(vertices(*set).size(), 88u);
}

TEST(SegmentSet, ChangesRewriteOnlyTheirBlock) {
  auto set = std::make_shared<SegmentSet>();
  auto a = line(0, 0, 0, 1, 0, 0), b = line(5, 5, 5, 6, 6, 6);
  set->addSegment(a);
  set->addSegment(b);
  auto& sub = *set->get_subSets()[0];
  const std::vector<double> before = *sub.vertices;
  sub.vertexBufferDirty = sub.indexBufferDirty = false;
  b->set_startColor(0x00FF00);
  const auto& now = *sub.vertices;
  for (std::size_t i = 0; i < 44; ++i) EXPECT_EQ(now[i], before[i]) << i;
  EXPECT_EQ(now[44 + 8], 1);
  EXPECT_TRUE(sub.vertexBufferDirty);
  EXPECT_FALSE(sub.indexBufferDirty);
  // A point moved in place shows only after update.
  b->get_end()->x = 60;
  EXPECT_EQ(now[44 + 3], 6);
  b->update();
  EXPECT_EQ(now[44 + 3], 60);
  EXPECT_EQ(set->get_bounds()->get_max()->x, 60);
  // The same colours again: the components stay, the new points count.
  b->updateSegment(vec(0, 0, 0), vec(0, 0, -3), nullptr, 0x00FF00, 0x333333, 4);
  EXPECT_EQ(now[44 + 5], -3);
  EXPECT_EQ(now[44 + 6], 4);
  // Index and batch positions are the set's to write; writing them rewrites nothing.
  sub.vertexBufferDirty = false;
  a->set_subSetIndex(0);
  a->set_index(0);
  EXPECT_FALSE(sub.vertexBufferDirty);
}

TEST(SegmentSet, BatchesFillAndEmpty) {
  auto set = std::make_shared<SegmentSet>();
  std::vector<std::shared_ptr<LineSegment>> s;
  for (int i = 0; i < 4469; ++i) {
    s.push_back(line(i, 0, 0, i, 1, 0));
    set->addSegment(s.back());
  }
  EXPECT_EQ(set->get_subSetCount(), 2);
  EXPECT_EQ(vertices(*set).size(), 4468u * 44);
  EXPECT_EQ(s[4468]->get_subSetIndex(), 1);
  EXPECT_EQ(s[4468]->get_index(), 0);
  EXPECT_EQ(indices(*set, 1), (std::vector<std::uint32_t>{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(set->get_segmentRefs()[4468]->subSetIndex, 1);
  // Emptying the first batch leaves the last segment drawn.
  for (int i = 4467; i >= 0; --i) set->removeSegment(s[static_cast<std::size_t>(i)]);
  EXPECT_EQ(set->get_subSetCount(), 2);
  EXPECT_TRUE(set->get_hasData());
  EXPECT_EQ(set->getSegment(0), s[4468]);
  // New segments go to the last batch, after the highest key.
  set->addSegment(s[0]);
  EXPECT_EQ(s[0]->get_subSetIndex(), 1);
  EXPECT_EQ(s[0]->get_index(), 44);
  EXPECT_EQ(set->getSegment(1), s[0]);
  // Emptying a later batch removes it, and keys and batches follow.
  set->removeSegment(s[4468]);
  set->removeSegment(s[0]);
  EXPECT_EQ(set->get_subSetCount(), 1);
  EXPECT_FALSE(set->get_hasData());
  set->addSegment(s[0]);
  EXPECT_EQ(s[0]->get_subSetIndex(), 0);
  EXPECT_EQ(set->getSegment(0), s[0]);
  // A smaller limit opens batches sooner; a larger one is held to 16-bit indices.
  set->LIMIT = 88;
  set->addSegment(line(0, 0, 0, 1, 1, 1));
  set->addSegment(line(0, 0, 0, 1, 1, 1));
  EXPECT_EQ(set->get_subSetCount(), 2);

  set->removeAllSegments();
  EXPECT_EQ(set->get_segmentCount(), 0);
  EXPECT_EQ(set->get_subSetCount(), 1);
  EXPECT_FALSE(set->get_hasData());
  EXPECT_EQ(s[0]->get_index(), -1);
  EXPECT_EQ(s[0]->get_segmentsBase(), nullptr);
  s[0]->set_thickness(5);
  EXPECT_TRUE(vertices(*set).empty());
}

TEST(SegmentSet, MaterialOwnership) {
  auto set = std::make_shared<SegmentSet>();
  auto first = set->get_material();
  set->set_material(first);
  EXPECT_EQ(first->get_owners().size(), 1u);
  auto next = std::make_shared<q3d::materials::SegmentMaterial>();
  set->set_material(next);
  EXPECT_TRUE(first->get_owners().empty());
  EXPECT_EQ(next->get_owners().size(), 1u);
  set->dispose();
  EXPECT_TRUE(next->get_owners().empty());
  EXPECT_EQ(set->get_subSetCount(), 0);
}

// Uploads and draws on a real context.
class SegmentSetGpu : public mattest::GpuFixture {};

TEST_F(SegmentSetGpu, UploadsOnlyWhatChangedAndPerContext) {
  using q3d::core::managers::Stage3DProxy;
  auto set = std::make_shared<SegmentSet>();
  for (int i = 0; i < 3; ++i) set->addSegment(line(i, 0, 0, i, 1, 0));
  auto& sub = *set->get_subSets()[0];
  auto draw = [&] {
    set->activateVertexBuffer(0, proxy);
    return set->getIndexBuffer(proxy);
  };
  EXPECT_THROW(set->getIndexBuffer(proxy), rt::Error);  // no batch chosen yet
  const int vertexBuffers = Stage3DProxy::vertexBufferCount, indexBuffers = Stage3DProxy::indexBufferCount;
  auto ib = draw();
  EXPECT_EQ(set->get_numTriangles(), 6);
  auto vb = sub.vertexBuffer;
  EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers + 1);
  EXPECT_EQ(draw(), ib);
  EXPECT_EQ(sub.vertexBuffer, vb);
  // A colour: a new vertex buffer only.
  set->getSegment(1)->set_startColor(0xFFFFFF);
  EXPECT_EQ(draw(), ib);
  EXPECT_NE(sub.vertexBuffer, vb);
  // An addition: both.
  set->addSegment(line(0, 0, 0, 1, 1, 1));
  EXPECT_NE(draw(), ib);
  EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers + 1);
  EXPECT_EQ(Stage3DProxy::indexBufferCount, indexBuffers + 1);
  // Another context: both again, though nothing changed.
  ib = draw();
  vb = sub.vertexBuffer;
  replaceContext();
  EXPECT_NE(draw(), ib);
  EXPECT_NE(sub.vertexBuffer, vb);
  EXPECT_THROW(set->activateVertexBuffer(1, proxy), rt::Error);
  set->dispose();
  EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers);
  EXPECT_EQ(Stage3DProxy::indexBufferCount, indexBuffers);
}

TEST(WireframeCube, TwelveEdgesRefittedByNumber) {
  auto cube = std::make_shared<WireframeCube>();
  EXPECT_FALSE(cube->get_mouseEnabled());
  EXPECT_FALSE(cube->get_mouseChildren());
  EXPECT_EQ(cube->get_segmentCount(), 0);
  EXPECT_EQ(cube->get_bounds()->get_max()->y, 50);
  ASSERT_EQ(cube->get_segmentCount(), 12);
  auto s0 = cube->getSegment(0);
  expectPoint(*s0->get_start(), -50, 50, -50);
  expectPoint(*s0->get_end(), -50, -50, -50);
  for (int n = 0; n < 12; ++n) {
    auto s = cube->getSegment(n);
    for (const auto& p : {s->get_start(), s->get_end()})
      EXPECT_TRUE(std::abs(p->x) == 50 && std::abs(p->y) == 50 && std::abs(p->z) == 50) << n;
  }
  // A new width refits the same segments.
  cube->set_width(300);
  cube->get_bounds();
  EXPECT_EQ(cube->get_segmentCount(), 12);
  EXPECT_EQ(cube->getSegment(0), s0);
  EXPECT_EQ(s0->get_start()->x, -150);
  // Colour at once, kept by later rebuilds.
  cube->set_color(0xFF0000);
  EXPECT_EQ(s0->get_startColor(), 0xFF0000);
  EXPECT_EQ(s0->get_endColor(), 0xFF0000);
  // The world bounds, which the partition tests, rebuild the shape too.
  cube->set_depth(10);
  cube->get_worldBounds();
  EXPECT_EQ(cube->getSegment(8)->get_end()->z, 5);
  EXPECT_EQ(cube->getSegment(11)->get_startColor(), 0xFF0000);
  // Heights of 0 or less are refused; widths of 0 flatten.
  EXPECT_THROW(cube->set_height(0), rt::Error);
  EXPECT_THROW(cube->set_height(-1), rt::Error);
  EXPECT_EQ(cube->get_height(), 100);
  cube->set_width(0);
  EXPECT_EQ(cube->get_bounds()->get_max()->x, 0);
  // Emptied, it stays empty until the shape changes.
  cube->removeAllSegments();
  EXPECT_EQ(cube->get_segmentCount(), 0);
  cube->get_bounds();
  EXPECT_EQ(cube->get_segmentCount(), 0);
  cube->set_width(1);
  cube->get_bounds();
  EXPECT_EQ(cube->get_segmentCount(), 12);
  // Numbers above the count are added at the count.
  cube->updateOrAddSegment(40, vec(0, 0, 0), vec(1, 1, 1));
  EXPECT_EQ(cube->get_segmentCount(), 13);

  // Thickness: at least 1 at construction, anything by its setter.
  EXPECT_EQ(WireframeCube(1, 1, 1, 0, 0).get_thickness(), 1);
  EXPECT_EQ(WireframeCube(1, 1, 1, 0, -3).get_thickness(), 1);
  cube->set_thickness(0);
  EXPECT_EQ(cube->get_thickness(), 0);
  EXPECT_EQ(cube->getSegment(0)->get_thickness(), 0);

  // Nothing under a wireframe is picked.
  auto parent = std::make_shared<q3d::containers::ObjectContainer3D>();
  parent->set_mouseChildren(true);
  parent->addChild(cube);
  EXPECT_FALSE(cube->get_ancestorsAllowMouseEnabled());
}

TEST(WireframeSphere, RingsAndMeridians) {
  auto sphere = std::make_shared<WireframeSphere>();
  EXPECT_EQ(sphere->get_segmentCount(), 0);
  EXPECT_NEAR(sphere->get_bounds()->get_max()->y, 50, 1e-9);
  EXPECT_EQ(sphere->get_segmentCount(), 368);
  auto s0 = sphere->getSegment(0);
  EXPECT_NEAR(s0->get_start()->y, 50, 1e-9);
  EXPECT_NEAR(s0->get_end()->x, 12.941, 1e-3);
  EXPECT_NEAR(s0->get_end()->y, 48.296, 1e-3);
  EXPECT_EQ(s0->get_startColor(), 0xFFFFFF);
  EXPECT_EQ(s0->get_thickness(), 1);
  // Every end point lies on the sphere; every ring piece and every meridian
  // piece is there once.
  std::set<std::vector<long>> pieces;
  for (int n = 0; n < 368; ++n) {
    auto s = sphere->getSegment(n);
    EXPECT_NEAR(s->get_start()->get_length(), 50, 1e-9);
    EXPECT_NEAR(s->get_end()->get_length(), 50, 1e-9);
    pieces.insert({std::lround(s->get_start()->x * 1000), std::lround(s->get_start()->y * 1000),
                   std::lround(s->get_start()->z * 1000), std::lround(s->get_end()->x * 1000),
                   std::lround(s->get_end()->y * 1000), std::lround(s->get_end()->z * 1000)});
  }
  EXPECT_EQ(pieces.size(), 368u);

  for (auto [w, h, count] : {std::tuple{4, 2, 12}, {5, 1, 10}, {0, 4, 0}, {4, 0, 0}}) {
    auto small = std::make_shared<WireframeSphere>(1, w, h);
    small->get_bounds();
    EXPECT_EQ(small->get_segmentCount(), count) << w << " x " << h;
  }
  // A smaller shape written by name drops the segments it no longer has.
  rt::Dynamic::fromObject(sphere).set("_segmentsH", rt::Dynamic(2));
  sphere->invalidateGeometry();
  sphere->get_bounds();
  EXPECT_EQ(sphere->get_segmentCount(), 16 * 3);
}

}  // namespace
