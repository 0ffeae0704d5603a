// Ray picking through real scenes: candidates by bounds, nearest entry
// first, the ignore rules, the two modes with triangle colliders, and the
// entity's pick record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "q3d/containers/Scene3D.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/containers/View3D.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/pick/PickingCollider.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/core/pick/RaycastPicker.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Mesh.h"
#include "q3d/primitives/SphereGeometry.h"
#include "rt/Error.h"

namespace {

using nme::geom::Vector3D;
using q3d::containers::Scene3D;
using q3d::core::pick::IPickingCollider;
using q3d::core::pick::PickingCollisionVO;
using q3d::core::pick::PickingType;
using q3d::core::pick::RaycastPicker;
using q3d::entities::Mesh;

auto vec(double x, double y, double z) { return std::make_shared<Vector3D>(x, y, z); }

// A mesh whose bounds run from z = zMin to zMax round the z axis, so that
// a ray down the z axis from z = 10 enters them at 10 − zMax.
std::shared_ptr<Mesh> slabMesh(const std::string& name, double zMin, double zMax) {
  auto s = std::make_shared<q3d::core::base::SubGeometry>();
  s->updateVertexData(std::make_shared<std::vector<double>>(std::vector<double>{-1, -1, zMin, 1, -1, zMax, -1, 1, zMax}));
  s->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2}));
  auto g = std::make_shared<q3d::core::base::Geometry>();
  g->addSubGeometry(s);
  auto m = std::make_shared<Mesh>(g);
  m->set_name(name);
  m->set_mouseEnabled(true);
  return m;
}

// Reports a triangle at a fixed distance along the ray when it is nearer
// than the limit, as a triangle collider would; a negative distance is no
// triangle at all.
struct TriangleAt : IPickingCollider {
  double distance;
  int tests = 0;
  explicit TriangleAt(double d) : distance(d) {}
  void setLocalRay(const nme::geom::Vector3DPtr&, const nme::geom::Vector3DPtr&) override {}
  bool testSubMeshCollision(q3d::core::base::SubMesh&, PickingCollisionVO& vo, double shortest) override {
    ++tests;
    if (distance < 0 || !(distance < shortest)) return false;
    vo.rayEntryDistance = distance;
    vo.localPosition = std::make_shared<Vector3D>(0, 0, 10 - distance);
    return true;
  }
};

std::string winner(const std::shared_ptr<PickingCollisionVO>& vo) { return vo ? vo->entity->get_name() : "none"; }

struct Picking : testing::Test {
  std::shared_ptr<Scene3D> scene = Scene3D::create();
  nme::geom::Vector3DPtr from = vec(0, 0, 10), down = vec(0, 0, -1);
  std::shared_ptr<Mesh> add(const std::string& name, double zMin, double zMax) {
    auto m = slabMesh(name, zMin, zMax);
    scene->addChild(m);
    return m;
  }
};

TEST_F(Picking, NearestBoundsEntryWinsWithItsRecord) {
  auto far = add("far", -1, 5), near = add("near", -1, 7);
  add("aside", -1, 9)->set_x(50);
  RaycastPicker picker(false);
  auto vo = picker.getSceneCollision(from, down, scene);
  ASSERT_EQ(winner(vo), "near");
  EXPECT_EQ(vo, near->get_pickingCollisionVO());  // the entity's own record
  EXPECT_DOUBLE_EQ(vo->rayEntryDistance, 3);
  EXPECT_EQ(vo->rayPosition, from);
  EXPECT_DOUBLE_EQ(vo->localPosition->z, 7);
  EXPECT_DOUBLE_EQ(vo->localNormal->z, 1);
  EXPECT_FALSE(vo->rayOriginIsInsideBounds);
  // The record is in the entity's own space.
  near->set_z(-4);
  vo = picker.getSceneCollision(from, down, scene);
  ASSERT_EQ(winner(vo), "far");
  near->set_z(0);
  EXPECT_EQ(winner(PickingType::get_RAYCAST_BEST_HIT()->getSceneCollision(from, down, scene)), "near");

  // From inside a candidate's bounds it only leads to a triangle test: the
  // next candidate wins, and with none the pick finds nothing.
  auto inside = vec(0, 0, 6);
  EXPECT_EQ(winner(picker.getSceneCollision(inside, down, scene)), "far");
  far->set_visible(false);
  EXPECT_EQ(winner(picker.getSceneCollision(inside, down, scene)), "none");
  EXPECT_EQ(winner(picker.getSceneCollision(from, vec(0, 0, 1), scene)), "none");
  EXPECT_THROW(picker.getSceneCollision(from, down, nullptr), rt::Error);
}

TEST_F(Picking, IgnoredAndMouseDisabledEntitiesNeverWin) {
  auto a = add("a", -1, 7), b = add("b", -1, 5);
  RaycastPicker picker(false);
  a->set_mouseEnabled(false);
  EXPECT_EQ(winner(picker.getSceneCollision(from, down, scene)), "b");
  picker.set_onlyMouseEnabled(false);
  EXPECT_EQ(winner(picker.getSceneCollision(from, down, scene)), "a");
  picker.setIgnoreList({a});
  EXPECT_EQ(winner(picker.getSceneCollision(from, down, scene)), "b");
  // The list entry point applies neither the ignore list nor visibility.
  b->set_visible(false);
  EXPECT_EQ(winner(picker.getEntityCollision(from, down, {b, a})), "a");
  EXPECT_EQ(winner(picker.getEntityCollision(from, down, {b})), "b");
  EXPECT_EQ(winner(picker.getEntityCollision(from, down, {})), "none");
  EXPECT_THROW(picker.getEntityCollision(from, down, {nullptr}), rt::Error);

  // An ancestor that keeps its children from the mouse hides them too.
  picker.set_onlyMouseEnabled(true);
  picker.setIgnoreList({});
  b->set_visible(true);
  a->set_mouseEnabled(true);
  auto holder = std::make_shared<q3d::containers::ObjectContainer3D>();
  scene->addChild(holder);
  scene->removeChild(a);
  holder->addChild(a);
  holder->set_mouseChildren(false);
  EXPECT_EQ(winner(picker.getSceneCollision(from, down, scene)), "b");
  picker.dispose();
  EXPECT_EQ(winner(picker.getSceneCollision(from, down, scene)), "b");
}

TEST_F(Picking, TriangleCollidersInBothModes) {
  // A: bounds at 2, triangle at 9; B: no collider, bounds at 4; C: bounds
  // at 5, triangle at 6.
  auto a = add("a", -5, 8), b = add("b", -5, 6);
  auto triangleA = std::make_shared<TriangleAt>(9);
  a->set_pickingCollider(triangleA);
  RaycastPicker first(false), best(true);
  auto vo = first.getSceneCollision(from, down, scene);
  ASSERT_EQ(winner(vo), "a");
  EXPECT_DOUBLE_EQ(vo->rayEntryDistance, 9);
  EXPECT_DOUBLE_EQ(vo->localPosition->z, 1);
  vo = best.getSceneCollision(from, down, scene);
  ASSERT_EQ(winner(vo), "b");
  EXPECT_DOUBLE_EQ(vo->rayEntryDistance, 4);
  EXPECT_DOUBLE_EQ(vo->localPosition->z, 6);

  scene->removeChild(b);
  auto c = add("c", -5, 5);
  auto triangleC = std::make_shared<TriangleAt>(6);
  c->set_pickingCollider(triangleC);
  EXPECT_EQ(winner(best.getSceneCollision(from, down, scene)), "c");
  EXPECT_DOUBLE_EQ(c->get_pickingCollisionVO()->rayEntryDistance, 6);
  // A collider that finds nothing passes its entity over.
  triangleA->distance = triangleC->distance = -1;
  EXPECT_EQ(winner(first.getSceneCollision(from, down, scene)), "none");
  EXPECT_EQ(winner(best.getSceneCollision(from, down, scene)), "none");
}

TEST_F(Picking, RealTrianglesThroughTheMeshCollider) {
  // A flat triangle at z = 2 under the ray, with UVs, seen from above.
  auto s = std::make_shared<q3d::core::base::SubGeometry>();
  s->updateVertexData(std::make_shared<std::vector<double>>(std::vector<double>{-1, -1, 2, 3, -1, 2, -1, 3, 2}));
  s->updateUVData(std::make_shared<std::vector<double>>(std::vector<double>{0, 0, 1, 0, 0, 1}));
  s->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2}));
  auto g = std::make_shared<q3d::core::base::Geometry>();
  g->addSubGeometry(s);
  auto m = std::make_shared<Mesh>(g);
  m->set_mouseEnabled(true);
  m->set_name("flat");
  m->set_pickingCollider(q3d::core::pick::PickingColliderType::get_BEST_HIT());
  scene->addChild(m);
  m->set_x(0.5);  // the hit is reported in the mesh's own space
  RaycastPicker picker(false);
  auto vo = picker.getSceneCollision(from, down, scene);
  ASSERT_EQ(winner(vo), "flat");
  EXPECT_DOUBLE_EQ(vo->rayEntryDistance, 8);
  EXPECT_DOUBLE_EQ(vo->localPosition->x, -0.5);
  EXPECT_DOUBLE_EQ(vo->localNormal->z, 1);
  EXPECT_DOUBLE_EQ(vo->uv->x, 0.125);
  EXPECT_DOUBLE_EQ(vo->uv->y, 0.25);
  EXPECT_EQ(vo->renderable, m->get_subMeshes()[0].get());
  EXPECT_EQ(winner(picker.getSceneCollision(vec(2.5, 2.5, 10), down, scene)), "none");  // in the bounds, off the triangle
}

// A row of rays along a sphere's equator, a ring of edges each shared by
// two triangles, from near and far and with the sphere moved off the
// origin: each ray inside the outline hits one of the triangles.
TEST_F(Picking, RaysAlongSharedEdgesNeverMiss) {
  auto sphere = std::make_shared<Mesh>(std::make_shared<q3d::primitives::SphereGeometry>(100, 16, 12));
  sphere->set_mouseEnabled(true);
  sphere->set_name("sphere");
  scene->addChild(sphere);
  using q3d::core::pick::PickingColliderType;
  for (bool best : {false, true})
    for (double x0 : {0.0, 37.25})
      for (double distance : {300.0, 30000.0}) {
        sphere->set_pickingCollider(best ? PickingColliderType::get_BEST_HIT() : PickingColliderType::get_FIRST_ENCOUNTERED());
        sphere->set_x(x0);
        RaycastPicker picker(false);
        int misses = 0;
        const int n = 350;
        for (int i = 0; i < n; ++i) {
          // Across the outline, short of its very rim.
          const double x = x0 - 99 + 198.0 * i / (n - 1);
          const auto vo = picker.getSceneCollision(vec(x, 0, -distance), vec(0, 0, 1), scene);
          if (winner(vo) != "sphere") ++misses;
        }
        EXPECT_EQ(misses, 0) << "of " << n << " from " << distance << " with the sphere at x = " << x0
                             << (best ? ", best hit" : ", first encountered");
      }
}

TEST_F(Picking, ViewAndCollectorEntryPoints) {
  auto a = add("a", -1, 7);
  RaycastPicker picker(false);
  // A collector that gathered nothing to pick answers at once.
  q3d::core::traverse::EntityCollector frame;
  frame.clear();
  scene->traversePartitions(&frame);
  EXPECT_EQ(frame.get_numEntities(), 1);
  EXPECT_EQ(frame.get_numMouseEnableds(), 1);
  EXPECT_EQ(winner(picker.getCollectorCollision(from, down, frame)), "a");
  a->set_visible(false);
  EXPECT_EQ(winner(picker.getCollectorCollision(from, down, frame)), "none");
  q3d::core::traverse::EntityCollector empty;
  EXPECT_EQ(winner(picker.getCollectorCollision(from, down, empty)), "none");
  EXPECT_EQ(picker.getViewCollision(10, 10, std::make_shared<q3d::containers::View3D>()), nullptr);
  EXPECT_THROW(picker.getViewCollision(10, 10, nullptr), rt::Error);
  EXPECT_EQ(PickingType::get_RAYCAST_FIRST_ENCOUNTERED(), PickingType::get_RAYCAST_FIRST_ENCOUNTERED());
}

}  // namespace
