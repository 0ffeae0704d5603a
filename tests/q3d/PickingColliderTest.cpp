// The triangle collider on a known triangle: hit point, normal, texture
// coordinates and index, facing, edges and the two modes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/pick/PickingCollider.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/MaterialBase.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

// A material that draws both faces, as the material kinds say it.
class TwoSidedMaterial : public q3d::materials::MaterialBase {
  QN_OBJECT(TwoSidedMaterial)
 public:
  bool get_bothSides() const { return true; }
};
QN_REGISTER_CLASS(TwoSidedMaterial, "tests.q3d.TwoSidedMaterial", q3d::materials::MaterialBase) {
  c.prop("bothSides", &TwoSidedMaterial::get_bothSides);
}

namespace {

using nme::geom::Vector3D;
using q3d::core::base::SubMesh;
using q3d::core::pick::PickingCollider;
using q3d::core::pick::PickingColliderBase;
using q3d::core::pick::PickingColliderType;
using q3d::core::pick::PickingCollisionVO;
using q3d::entities::Mesh;

auto vec(double x, double y, double z) { return std::make_shared<Vector3D>(x, y, z); }

// Triangles given as positions; each vertex's UV is its (x, y).
std::shared_ptr<Mesh> meshOf(std::vector<double> positions, std::vector<std::uint32_t> indices) {
  auto s = std::make_shared<q3d::core::base::SubGeometry>();
  std::vector<double> uvs;
  for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
    uvs.push_back(positions[i]);
    uvs.push_back(positions[i + 1]);
  }
  s->updateVertexData(std::make_shared<std::vector<double>>(std::move(positions)));
  s->updateUVData(std::make_shared<std::vector<double>>(std::move(uvs)));
  s->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::move(indices)));
  auto g = std::make_shared<q3d::core::base::Geometry>();
  g->addSubGeometry(s);
  return std::make_shared<Mesh>(g);
}

const std::vector<double> kTriangle{0, 0, 0, 1, 0, 0, 0, 1, 0};

TEST(PickingCollider, HitsTheTriangleWithPointNormalUVAndIndex) {
  auto mesh = meshOf(kTriangle, {0, 1, 2});
  SubMesh& sub = *mesh->get_subMeshes()[0];
  struct Case {
    double px, py, pz, dx, dy, dz;
    double shortest;
    bool twoSided;
    double t;  // −1: no hit
  };
  const Case cases[] = {
      {0.25, 0.25, 1, 0, 0, -1, 100, false, 1},
      {0.25, 0.25, 1, 0, 0, -1, 1, false, -1},  // not nearer than the given distance
      {0.25, 0.25, 1, 0, 0, -2, 100, false, 0.5},
      {0.25, 0.25, -1, 0, 0, 1, 100, false, -1},  // the back face of a one-sided material
      {0.25, 0.25, -1, 0, 0, 1, 100, true, 1},
      {0.5, 0, 1, 0, 0, -1, 100, false, 1},     // on an edge
      {0.6, 0.6, 1, 0, 0, -1, 100, false, -1},  // beyond the long edge
      {0.25, 0.25, 0, 0, 0, -1, 100, false, -1},  // starts on the plane
      {0.25, 0.25, -1, 0, 0, -1, 100, true, -1},  // below, pointing away
      {0.25, 0.25, 1, 1, 0, 0, 100, true, -1},    // parallel
  };
  auto twoSided = std::make_shared<TwoSidedMaterial>();
  auto oneSided = mesh->get_material();
  for (const auto& c : cases) {
    mesh->set_material(c.twoSided ? twoSided : oneSided);
    PickingCollider collider;
    PickingCollisionVO vo(mesh.get());
    vo.rayEntryDistance = -7;
    collider.setLocalRay(vec(c.px, c.py, c.pz), vec(c.dx, c.dy, c.dz));
    const bool hit = collider.testSubMeshCollision(sub, vo, c.shortest);
    SCOPED_TRACE(testing::Message() << c.px << " " << c.py << " " << c.pz << " along " << c.dz);
    ASSERT_EQ(hit, c.t >= 0);
    if (!hit) {
      EXPECT_EQ(vo.rayEntryDistance, -7);
      EXPECT_EQ(vo.localPosition, nullptr);
      continue;
    }
    EXPECT_DOUBLE_EQ(vo.rayEntryDistance, c.t);
    EXPECT_DOUBLE_EQ(vo.localPosition->x, c.px);
    EXPECT_DOUBLE_EQ(vo.localPosition->z, 0);
    EXPECT_DOUBLE_EQ(vo.localNormal->z, 1);  // the face normal, whichever side was hit
    EXPECT_DOUBLE_EQ(vo.uv->x, c.px);
    EXPECT_DOUBLE_EQ(vo.uv->y, c.py);
    EXPECT_EQ(vo.index, 0);
    EXPECT_EQ(vo.subGeometryIndex, 0);
  }
}

// Points on an edge or a corner of the triangle are on it, and so are
// points a share of the edge far below a pixel outside (rounding on an
// edge two triangles share); a clear step outside is not.
TEST(PickingCollider, EdgesAndCornersCountWithinATinyTolerance) {
  auto mesh = meshOf(kTriangle, {0, 1, 2});
  SubMesh& sub = *mesh->get_subMeshes()[0];
  struct Case {
    const char* what;
    double x, y;
    bool hit;
  };
  const double in = 5e-8, out = 1e-6;
  const Case cases[] = {
      {"on the edge y = 0", 0.5, 0, true},
      {"on the edge x = 0", 0, 0.5, true},
      {"on the long edge", 0.5, 0.5, true},
      {"corner 0", 0, 0, true},
      {"corner 1", 1, 0, true},
      {"corner 2", 0, 1, true},
      {"just below y = 0", 0.5, -in, true},
      {"just left of x = 0", -in, 0.5, true},
      {"just beyond the long edge", 0.5 + in / 2, 0.5 + in / 2, true},
      {"below y = 0", 0.5, -out, false},
      {"left of x = 0", -out, 0.5, false},
      {"beyond the long edge", 0.5 + out, 0.5 + out, false},
  };
  for (const auto& c : cases) {
    PickingCollider collider;
    PickingCollisionVO vo(mesh.get());
    collider.setLocalRay(vec(c.x, c.y, 1), vec(0, 0, -1));
    EXPECT_EQ(collider.testSubMeshCollision(sub, vo, 100), c.hit) << c.what;
  }

  // A square of two triangles: every point of their shared diagonal is on
  // one of them, though each may round it a hair outside.
  auto square = meshOf({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3});
  int missed = 0;
  for (int i = 1; i < 1000; ++i) {
    const double t = i / 1000.0 + 1.0 / 3e4;
    PickingCollider collider;
    PickingCollisionVO vo(square.get());
    collider.setLocalRay(vec(t, t, 1), vec(0, 0, -1));
    if (!collider.testSubMeshCollision(*square->get_subMeshes()[0], vo, 100)) ++missed;
  }
  EXPECT_EQ(missed, 0) << "points of the shared diagonal missed";
}

TEST(PickingCollider, FirstEncounteredOrBestHitAndDegenerateInput) {
  // Two triangles along the ray: the first in the list at t = 2, the
  // second at t = 1, and a degenerate one in between.
  auto mesh = meshOf({0, 0, -1, 1, 0, -1, 0, 1, -1, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0},
                     {0, 1, 2, 3, 4, 5, 6, 7, 8});
  SubMesh& sub = *mesh->get_subMeshes()[0];
  for (bool best : {false, true}) {
    PickingCollider collider(best);
    PickingCollisionVO vo(mesh.get());
    collider.setLocalRay(vec(0.25, 0.25, 1), vec(0, 0, -1));
    ASSERT_TRUE(collider.testSubMeshCollision(sub, vo, 100));
    EXPECT_DOUBLE_EQ(vo.rayEntryDistance, best ? 1 : 2);
    EXPECT_EQ(vo.index, best ? 6 : 0);
  }

  auto empty = meshOf(kTriangle, {});
  PickingCollider collider;
  PickingCollisionVO vo(empty.get());
  collider.setLocalRay(vec(0.25, 0.25, 1), vec(0, 0, -1));
  EXPECT_FALSE(collider.testSubMeshCollision(*empty->get_subMeshes()[0], vo, 100));
  PickingCollider unset;
  EXPECT_THROW(unset.testSubMeshCollision(sub, vo, 100), rt::Error);

  // Index values beyond the vertex list read as zeros: a degenerate
  // triangle that is never hit, and no error.
  auto beyond = meshOf(kTriangle, {7, 8, 9});
  EXPECT_FALSE(collider.testSubMeshCollision(*beyond->get_subMeshes()[0], vo, 100));

  EXPECT_EQ(PickingColliderType::get_BOUNDS_ONLY(), nullptr);
  EXPECT_EQ(PickingColliderType::get_FIRST_ENCOUNTERED(), PickingColliderType::get_FIRST_ENCOUNTERED());
  EXPECT_NE(PickingColliderType::get_FIRST_ENCOUNTERED(), PickingColliderType::get_BEST_HIT());
  auto type = rt::ClassInfo::byName("q3d.core.pick.PickingColliderType")->value();
  EXPECT_EQ(type.get("BEST_HIT").asObject(), PickingColliderType::get_BEST_HIT());
}

TEST(PickingColliderBase, NormalsAndInterpolatedUVs) {
  const std::vector<std::uint32_t> index{0, 1, 2};
  auto n = PickingColliderBase::getCollisionNormal(index, {0, 0, 0, 0, 2, 0, 2, 0, 0}, 0);
  EXPECT_DOUBLE_EQ(n->z, -1);
  // u weights the first vertex, v the second, w the third; an interleaved
  // list is read with its stride and offset.
  const std::vector<double> uv{9, 0, 0, 9, 1, 0, 9, 0, 1};
  auto p = PickingColliderBase::getCollisionUV(index, uv, 0, 0.5, 0.25, 0.25, 1, 3);
  EXPECT_DOUBLE_EQ(p->x, 0.5);
  EXPECT_DOUBLE_EQ(p->y, 0.25);
  auto past = PickingColliderBase::getCollisionUV({0, 1, 40}, uv, 0, 0, 1, 0, 1, 3);
  EXPECT_DOUBLE_EQ(past->x, 0);
}

}  // namespace
