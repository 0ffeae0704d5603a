// Generated geometries against analytic values: counts, positions on the
// surface, unit normals and tangents at right angles, outward winding and
// the enclosed volume; and the lazy build of their base.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/primitives/CubeGeometry.h"
#include "q3d/primitives/CylinderGeometry.h"
#include "q3d/primitives/PlaneGeometry.h"
#include "q3d/primitives/SphereGeometry.h"
#include "q3d/primitives/TorusGeometry.h"
#include "q3d/primitives/WireframeSphere.h"
#include "q3d/errors/AbstractMethodError.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace {

using q3d::core::base::CompactSubGeometry;
using q3d::core::base::CompactSubGeometryPtr;
using q3d::primitives::CubeGeometry;
using q3d::primitives::CylinderGeometry;
using q3d::primitives::PlaneGeometry;
using q3d::primitives::PrimitiveBase;
using q3d::primitives::SphereGeometry;
using q3d::primitives::TorusGeometry;
constexpr double PI = std::numbers::pi;

struct V3 {
  double x, y, z;
  V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  double dot(const V3& o) const { return x * o.x + y * o.y + z * o.z; }
  V3 cross(const V3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double length() const { return std::sqrt(dot(*this)); }
};

// The interleaved record of vertex k.
struct Vertex {
  V3 pos, normal, tangent;
  double u, v;
};

CompactSubGeometry& sub(PrimitiveBase& p) {
  return static_cast<CompactSubGeometry&>(*p.get_subGeometries().at(0));
}

Vertex vertex(PrimitiveBase& p, std::size_t k) {
  const auto& d = *sub(p).get_vertexData();
  const std::size_t b = 13 * k;
  return {{d[b], d[b + 1], d[b + 2]}, {d[b + 3], d[b + 4], d[b + 5]}, {d[b + 6], d[b + 7], d[b + 8]}, d[b + 9], d[b + 10]};
}

std::vector<std::uint32_t> indexList(PrimitiveBase& p) { return *sub(p).get_indexData(); }

void expectV3(const V3& got, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.y, y, tol);
  EXPECT_NEAR(got.z, z, tol);
}

// What holds for every closed shape: normals of unit length at right angles
// to their tangents, texture coordinates within the texture, every face
// wound so that (b - a) x (c - a) points the way of its corners' normals,
// and the signed volume of the triangles equal to the shape's.
void expectClosedShape(PrimitiveBase& p, double volume, double volumeTolerance, const std::string& what) {
  SCOPED_TRACE(what);
  auto& s = sub(p);
  const int n = s.get_numVertices();
  for (int k = 0; k < n; ++k) {
    const Vertex v = vertex(p, static_cast<std::size_t>(k));
    ASSERT_NEAR(v.normal.length(), 1, 1e-9) << "vertex " << k;
    if (v.tangent.length() > 0) {
      ASSERT_NEAR(v.normal.dot(v.tangent) / v.tangent.length(), 0, 1e-9) << "vertex " << k;
    }
    ASSERT_TRUE(v.u >= -1e-12 && v.u <= 1 + 1e-12 && v.v >= -1e-12 && v.v <= 1 + 1e-12) << "vertex " << k;
  }
  const auto idx = indexList(p);
  ASSERT_EQ(idx.size() % 3, 0u);
  double signedVolume = 0;
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    ASSERT_LT(idx[i + 2], static_cast<std::uint32_t>(n));
    const Vertex a = vertex(p, idx[i]), b = vertex(p, idx[i + 1]), c = vertex(p, idx[i + 2]);
    const V3 face = (b.pos - a.pos).cross(c.pos - a.pos);
    signedVolume += a.pos.dot(b.pos.cross(c.pos)) / 6;
    if (face.length() < 1e-9) continue;  // a corner on a pole or on the axis
    const double facing = face.dot(a.normal) + face.dot(b.normal) + face.dot(c.normal);
    ASSERT_GT(facing, 0) << "triangle " << i / 3;
  }
  EXPECT_NEAR(signedVolume, volume, volume * volumeTolerance);
}

TEST(PrimitiveGeometry, ClosedShapesAtAnySegmentCount) {
  for (auto [w, h] : {std::pair{16, 12}, {3, 2}, {5, 1}, {64, 48}}) {
    SphereGeometry s(50, w, h);
    EXPECT_EQ(sub(s).get_numVertices(), (w + 1) * (h + 1));
    EXPECT_EQ(indexList(s).size(), static_cast<std::size_t>(h >= 2 ? 6 * w * (h - 1) : 3 * w));
    for (int k = 0; k < sub(s).get_numVertices(); ++k) {
      const Vertex v = vertex(s, static_cast<std::size_t>(k));
      ASSERT_NEAR(v.pos.length(), 50, 1e-9);
      // The normal is the position's direction.
      ASSERT_NEAR(v.normal.dot(v.pos), 50, 1e-9);
    }
    // A sphere of fine segments holds nearly its volume; a coarse one less.
    // (One band from pole to pole encloses nothing.)
    expectClosedShape(s, h == 1 ? 0 : 4.0 / 3 * PI * 50 * 50 * 50, w >= 16 ? 0.05 : 0.8, "sphere " + std::to_string(w));
  }
  for (auto [r, t] : {std::pair{16, 8}, {3, 3}, {40, 20}}) {
    TorusGeometry torus(60, 20, r, t);
    EXPECT_EQ(sub(torus).get_numVertices(), (t + 1) * (r + 1));
    EXPECT_EQ(indexList(torus).size(), static_cast<std::size_t>(6 * r * t));
    for (int k = 0; k < sub(torus).get_numVertices(); ++k) {
      const Vertex v = vertex(torus, static_cast<std::size_t>(k));
      // At the tube's radius from the centre circle, which lies in the xz plane.
      const double ring = std::hypot(v.pos.x, v.pos.z);
      ASSERT_NEAR(std::hypot(ring - 60, v.pos.y), 20, 1e-9);
    }
    // Exactly the volume of its polygons: r wedges, each a t-gon of the
    // tube's radius swept about the axis at the ring's radius.
    const double section = t / 2.0 * 20 * 20 * std::sin(2 * PI / t);
    expectClosedShape(torus, r * std::sin(2 * PI / r) * section * 60, 1e-9, "torus " + std::to_string(r));
  }
  for (auto [w, h, d] : {std::tuple{1, 1, 1}, {3, 2, 4}}) {
    CubeGeometry cube(100, 60, 40, w, h, d);
    EXPECT_EQ(sub(cube).get_numVertices(), 2 * ((w + 1) * (h + 1) + (w + 1) * (d + 1) + (h + 1) * (d + 1)));
    EXPECT_EQ(indexList(cube).size(), static_cast<std::size_t>(12 * (w * h + w * d + h * d)));
    expectClosedShape(cube, 100 * 60 * 40, 1e-9, "cube");
  }
  for (auto [w, h] : {std::pair{16, 1}, {5, 3}}) {
    CylinderGeometry cylinder(30, 30, 80, w, h);
    EXPECT_EQ(sub(cylinder).get_numVertices(), (h + 1) * (w + 1) + 4 * (w + 1));
    EXPECT_EQ(indexList(cylinder).size(), static_cast<std::size_t>(3 * (2 * w * h + 2 * w)));
    const double prism = 0.5 * w * 30 * 30 * std::sin(2 * PI / w) * 80;  // the inscribed prism
    expectClosedShape(cylinder, prism, 1e-9, "cylinder " + std::to_string(w));
  }
  // A truncated cone: its side normals lean by the slope of the side.
  CylinderGeometry cone(10, 40, 60, 32, 2);
  const double frustum = PI * 60 / 3 * (10 * 10 + 10 * 40 + 40 * 40);
  expectClosedShape(cone, frustum, 0.01, "cone");
  const Vertex side = vertex(cone, 4 * 33);
  expectV3(side.pos, 10, 30, 0);
  expectV3(side.normal, 2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0);
  expectV3(side.tangent, 0, 0, 1);
  CylinderGeometry zAxis(10, 40, 60, 32, 2, true, true, true, false);
  expectClosedShape(zAxis, frustum, 0.01, "cone along z");
}

TEST(PrimitiveGeometry, SphereRingsPolesSeamAndAxes) {
  SphereGeometry s;
  EXPECT_EQ(sub(s).get_numVertices(), 221);
  const auto idx = indexList(s);
  ASSERT_EQ(idx.size(), 1056u);
  EXPECT_EQ((std::vector<std::uint32_t>(idx.begin(), idx.begin() + 3)), (std::vector<std::uint32_t>{18, 17, 0}));
  expectV3(vertex(s, 0).pos, 0, 50, 0);
  expectV3(vertex(s, 0).tangent, 1, 0, 0);
  expectV3(vertex(s, 220).pos, 0, -50, 0);
  // The seam vertex of ring 6 is the ring's first vertex again, normal
  // included; u runs to 1 there.
  const Vertex first = vertex(s, 6 * 17), seam = vertex(s, 6 * 17 + 16);
  expectV3(seam.pos, first.pos.x, first.pos.y, first.pos.z, 0);
  expectV3(seam.normal, first.normal.x, first.normal.y, first.normal.z, 0);
  EXPECT_DOUBLE_EQ(seam.u, 1);
  EXPECT_DOUBLE_EQ(seam.v, 0.5);

  // Along z the same sphere is turned: (x, y, z) becomes (x, -z, y).
  SphereGeometry z(50, 16, 12, false);
  expectV3(vertex(z, 0).pos, 0, 0, -50);
  for (std::size_t k : {0u, 40u, 100u, 200u}) {
    const Vertex a = vertex(s, k), b = vertex(z, k);
    expectV3(b.pos, a.pos.x, a.pos.z, -a.pos.y);
    expectV3(b.normal, a.normal.x, a.normal.z, -a.normal.y);
    expectV3(b.tangent, a.tangent.x, a.tangent.z, -a.tangent.y);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.v, b.v);
  }
}

TEST(PrimitiveGeometry, TorusRowsAndSeams) {
  TorusGeometry t;
  EXPECT_EQ(sub(t).get_numVertices(), 153);
  const auto idx = indexList(t);
  ASSERT_EQ(idx.size(), 768u);
  EXPECT_EQ((std::vector<std::uint32_t>(idx.begin(), idx.begin() + 6)),
            (std::vector<std::uint32_t>{18, 17, 0, 18, 0, 1}));
  const Vertex v0 = vertex(t, 0);
  expectV3(v0.pos, 100, 0, 0);
  expectV3(v0.normal, 1, 0, 0);
  expectV3(v0.tangent, 0, 0, 1);
  for (int i = 0; i <= 16; ++i) {
    // Row 4 (inside the tube, where the tube radius equals the ring's)
    // collapses onto the axis; the last row lies exactly in the ring's plane.
    const Vertex collapsed = vertex(t, static_cast<std::size_t>(4 * 17 + i));
    EXPECT_NEAR(collapsed.pos.length(), 0, 1e-12);
    expectV3(collapsed.tangent, 0, 0, 0, 1e-12);
    EXPECT_EQ(vertex(t, static_cast<std::size_t>(8 * 17 + i)).pos.y, 0);
  }
  const Vertex rowStart = vertex(t, 2 * 17), rowSeam = vertex(t, 2 * 17 + 16);
  EXPECT_EQ(rowSeam.pos.y, rowStart.pos.y);
  EXPECT_EQ(rowSeam.pos.z, rowStart.pos.z);
}

TEST(PrimitiveGeometry, CubeFacesAndTiles) {
  CubeGeometry cube;
  EXPECT_EQ(sub(cube).get_numVertices(), 24);
  const auto idx = indexList(cube);
  EXPECT_EQ((std::vector<std::uint32_t>(idx.begin(), idx.begin() + 12)),
            (std::vector<std::uint32_t>{0, 2, 6, 0, 6, 4, 5, 7, 3, 5, 3, 1}));
  const Vertex a = vertex(cube, 0), b = vertex(cube, 1);
  expectV3(a.pos, -50, -50, -50);
  expectV3(a.normal, 0, 0, -1);
  expectV3(a.tangent, 1, 0, 0);
  EXPECT_NEAR(a.u, 1.0 / 3, 1e-12);
  EXPECT_EQ(a.v, 1);
  expectV3(b.pos, -50, -50, 50);
  expectV3(b.normal, 0, 0, 1);
  expectV3(b.tangent, -1, 0, 0);
  EXPECT_EQ(b.u, 1);
  EXPECT_EQ(b.v, 0.5);
  // Six tiles: every face keeps to its own third and half of the texture.
  for (int face = 0; face < 6; ++face) {
    double lo = 2, hi = -1;
    for (int k = face % 2; k < 8; k += 2) {
      const Vertex v = vertex(cube, static_cast<std::size_t>(face / 2 * 8 + k));
      lo = std::min(lo, v.u);
      hi = std::max(hi, v.u);
    }
    EXPECT_NEAR(hi - lo, 1.0 / 3, 1e-12) << face;
  }
  // Without tiles every face shows the whole texture.
  cube.set_tile6(false);
  for (int k = 0; k < 24; ++k) {
    const Vertex v = vertex(cube, static_cast<std::size_t>(k));
    EXPECT_TRUE((v.u == 0 || v.u == 1) && (v.v == 0 || v.v == 1)) << k;
  }
  // A fractional count lays out its whole steps, and the faces keep their
  // own triangles.
  cube.set_segmentsW(2.5);
  EXPECT_EQ(sub(cube).get_numVertices(), 2 * (3 * 2 + 3 * 2 + 2 * 2));
  EXPECT_EQ(cube.get_segmentsW(), 2.5);
  const auto fractional = indexList(cube);
  for (std::size_t i = 0; i < fractional.size(); i += 3) {
    const Vertex p = vertex(cube, fractional[i]), q = vertex(cube, fractional[i + 1]), r = vertex(cube, fractional[i + 2]);
    EXPECT_TRUE(p.normal.dot(q.normal) == 1 && p.normal.dot(r.normal) == 1) << "triangle " << i / 3;
  }
}

TEST(PlaneGeometry, SidesAndAxes) {
  PlaneGeometry plane;
  const std::vector<std::array<double, 5>> single = {
      {-50, -50, 0, 1}, {50, -50, 1, 1}, {-50, 50, 0, 0}, {50, 50, 1, 0}};
  for (std::size_t k = 0; k < 4; ++k) {
    const Vertex v = vertex(plane, k);
    expectV3(v.pos, single[k][0], 0, single[k][1]);
    expectV3(v.normal, 0, 1, 0);
    expectV3(v.tangent, 1, 0, 0);
    EXPECT_EQ(v.u, single[k][2]);
    EXPECT_EQ(v.v, single[k][3]);
  }
  EXPECT_EQ(indexList(plane), (std::vector<std::uint32_t>{0, 2, 3, 0, 3, 1}));

  // Double-sided: each vertex followed by its reversed copy, in one build.
  plane.set_doubleSided(true);
  EXPECT_EQ(sub(plane).get_numVertices(), 8);
  EXPECT_EQ(indexList(plane), (std::vector<std::uint32_t>{0, 4, 6, 0, 6, 2, 7, 5, 1, 3, 7, 1}));
  for (std::size_t k = 0; k < 4; ++k) {
    const Vertex front = vertex(plane, 2 * k), back = vertex(plane, 2 * k + 1);
    expectV3(back.pos, front.pos.x, front.pos.y, front.pos.z, 0);
    expectV3(back.normal, 0, -1, 0);
    expectV3(back.tangent, -1, 0, 0);
    EXPECT_EQ(back.u, front.u);
    EXPECT_EQ(back.v, front.v);
  }
  // Both faces are wound towards their normals.
  const auto idx = indexList(plane);
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    const Vertex a = vertex(plane, idx[i]), b = vertex(plane, idx[i + 1]), c = vertex(plane, idx[i + 2]);
    EXPECT_GT((b.pos - a.pos).cross(c.pos - a.pos).dot(a.normal), 0) << i / 3;
  }

  PlaneGeometry upright(100, 100, 1, 1, false);
  expectV3(vertex(upright, 0).pos, -50, -50, 0);
  expectV3(vertex(upright, 0).normal, 0, 0, -1);
}

TEST(CylinderGeometry, CapsSideAndOpenEnds) {
  CylinderGeometry c;
  EXPECT_EQ(sub(c).get_numVertices(), 102);
  const auto idx = indexList(c);
  ASSERT_EQ(idx.size(), 192u);
  const Vertex centre = vertex(c, 0), rim = vertex(c, 1);
  expectV3(centre.pos, 0, 50, 0);
  expectV3(centre.normal, 0, 1, 0);
  EXPECT_EQ(centre.u, 0.5);
  EXPECT_EQ(centre.v, 0.5);
  expectV3(rim.pos, 50, 50, 0);
  EXPECT_NEAR(rim.u, 0, 1e-12);
  EXPECT_NEAR(rim.v, 0.5, 1e-12);
  auto triangle = [&](std::size_t t) {
    return std::vector<std::uint32_t>(idx.begin() + static_cast<long>(3 * t), idx.begin() + static_cast<long>(3 * t + 3));
  };
  EXPECT_EQ(triangle(0), (std::vector<std::uint32_t>{3, 1, 2}));
  EXPECT_EQ(triangle(16), (std::vector<std::uint32_t>{36, 35, 37}));
  EXPECT_EQ(triangle(32), (std::vector<std::uint32_t>{86, 85, 68}));
  EXPECT_EQ(triangle(33), (std::vector<std::uint32_t>{86, 68, 69}));
  // Each ring closes on its first vertex, where u reaches 1.
  const Vertex sideStart = vertex(c, 68), sideSeam = vertex(c, 84);
  expectV3(sideSeam.pos, sideStart.pos.x, sideStart.pos.y, sideStart.pos.z, 0);
  EXPECT_EQ(sideSeam.u, 1);

  // Along z the top cap faces -z at z = -h/2.
  CylinderGeometry z(50, 50, 100, 16, 1, true, true, true, false);
  expectV3(vertex(z, 0).pos, 0, 0, -50);
  expectV3(vertex(z, 0).normal, 0, 0, -1);
  expectV3(vertex(z, 34).normal, 0, 0, 1);

  // A cap of radius 0 is not built, and the side's coordinates stay with
  // the side: a cone with its point at the top.
  CylinderGeometry cone(0, 50, 100, 16, 1);
  EXPECT_EQ(sub(cone).get_numVertices(), 34 + 34);
  EXPECT_EQ(indexList(cone).size(), 3u * (32 + 16));
  expectV3(vertex(cone, 34).pos, 0, 50, 0);
  EXPECT_EQ(vertex(cone, 34).u, 0);
  EXPECT_EQ(vertex(cone, 34).v, 0);
  // Opening the top rebuilds positions and coordinates in one read.
  c.set_topClosed(false);
  EXPECT_EQ(sub(c).get_numVertices(), 68);
  EXPECT_EQ(vertex(c, 0).pos.y, -50);
  EXPECT_EQ(vertex(c, 0).u, 0.5);
  // Everything open leaves nothing to build: the sub-geometry says so.
  CylinderGeometry open(50, 50, 100, 16, 1, false, false, false);
  EXPECT_THROW(open.get_subGeometries(), rt::Error);
}

// A square of one parameter, counting its builds.
class CountingSquare : public PrimitiveBase {
 public:
  double size = 1;
  int geometryBuilds = 0, uvBuilds = 0;
  bool failGeometry = false;
  void buildGeometry(const CompactSubGeometryPtr& target) override {
    ++geometryBuilds;
    auto lists = geometryLists(*target, 4, 6);
    const double s = size;
    const double p[4][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
    for (std::size_t k = 0; k < 4; ++k) {
      lists.vertices[13 * k] = p[k][0];
      lists.vertices[13 * k + 1] = p[k][1];
    }
    lists.indices = {0, 1, 2, 0, 2, 3};
    if (failGeometry) throw rt::Error("no square today");
    commit(*target, lists);
  }
  void buildUVs(const CompactSubGeometryPtr& target) override {
    ++uvBuilds;
    auto list = uvList(*target, 4);
    for (std::size_t k = 0; k < 4; ++k) (*list)[13 * k + 9] = 0.25 * static_cast<double>(k) * target->get_scaleU();
    target->updateData(list);
  }
};

TEST(PrimitiveBase, BuildsLazilyOnceGeometryBeforeUVs) {
  auto square = std::make_shared<CountingSquare>();
  EXPECT_EQ(square->geometryBuilds, 0);
  square->get_subGeometries();
  square->get_subGeometries();
  EXPECT_EQ(square->geometryBuilds, 1);
  EXPECT_EQ(square->uvBuilds, 1);

  // Positions only: scaleUV builds nothing, scale rebuilds the positions.
  square->invalidateGeometry();
  square->scaleUV(2, 1);
  EXPECT_EQ(square->geometryBuilds, 1);
  square->scale(3);
  EXPECT_EQ(square->geometryBuilds, 2);
  EXPECT_EQ(square->uvBuilds, 1);
  EXPECT_EQ(vertex(*square, 1).pos.x, 3);
  EXPECT_EQ(vertex(*square, 1).u, 0.5);
  // A rebuild starts from the parameters again; the UV scale survives it.
  square->invalidateGeometry();
  square->invalidateUVs();
  EXPECT_EQ(vertex(*square, 1).pos.x, 1);
  EXPECT_EQ(vertex(*square, 1).u, 0.5);

  // A clone is plain geometry of the shape as it is.
  square->size = 5;
  square->invalidateGeometry();
  auto copy = square->clone();
  EXPECT_EQ(&copy->classInfo(), &q3d::core::base::Geometry::staticClass());
  square->size = 7;
  square->invalidateGeometry();
  square->validate();
  EXPECT_EQ(vertex(*square, 1).pos.x, 7);
  EXPECT_EQ((*copy->get_subGeometries().at(0)->get_vertexData())[13], 5);

  // A build that fails keeps its flag: the next read tries again.
  square->failGeometry = true;
  square->invalidateGeometry();
  EXPECT_THROW(square->get_subGeometries(), rt::Error);
  EXPECT_TRUE(square->_geomDirty);
  square->failGeometry = false;
  const int before = square->geometryBuilds;
  square->get_subGeometries();
  EXPECT_EQ(square->geometryBuilds, before + 1);
  EXPECT_FALSE(square->_geomDirty);

  // The base has no shape of its own.
  PrimitiveBase base;
  try {
    base.validate();
    ADD_FAILURE() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_STREQ(e.what(), q3d::errors::AbstractMethodError::DEFAULT_MESSAGE);
  }
  EXPECT_TRUE(base._geomDirty);
}

TEST(PrimitiveBase, UVsSetBeforeTheFirstBuildAreKept) {
  auto square = std::make_shared<CountingSquare>();
  square->scaleUV(4, 1);
  EXPECT_EQ(square->geometryBuilds, 0);
  EXPECT_EQ(vertex(*square, 1).u, 1);
  EXPECT_EQ(vertex(*square, 1).pos.x, 1);
  EXPECT_EQ(square->uvBuilds, 1);
}

TEST(PrimitiveBase, RebuildsInPlaceAndCutsStaleTriangles) {
  auto sphere = std::make_shared<SphereGeometry>(50, 12, 16);
  auto list = sub(*sphere).get_vertexData();
  const auto indices = sub(*sphere).get_indexData();
  EXPECT_EQ(indices->size(), 1080u);
  // A new radius rewrites the same list, and the UVs are not recomputed.
  sub(*sphere).get_vertexData()->at(9) = 0.75;
  sphere->set_radius(10);
  sphere->set_radius(20);
  EXPECT_EQ(sub(*sphere).get_vertexData(), list);
  EXPECT_NEAR(vertex(*sphere, 0).pos.y, 20, 1e-12);
  EXPECT_EQ(vertex(*sphere, 0).u, 0.75);
  // 16 x 12 has as many vertices as 12 x 16 but fewer triangles: none of
  // the old ones is left at the end of the list.
  sphere->set_segmentsW(16);
  sphere->set_segmentsH(12);
  EXPECT_EQ(sub(*sphere).get_vertexData(), list);
  EXPECT_EQ(sub(*sphere).get_indexData()->size(), 1056u);
  EXPECT_EQ(vertex(*sphere, 0).u, 0);
  // A new vertex count makes new lists, with new UVs in the same read.
  sphere->set_segmentsW(32);
  EXPECT_NE(sub(*sphere).get_vertexData(), list);
  EXPECT_EQ(sub(*sphere).get_numVertices(), 429);
  EXPECT_EQ(sub(*sphere).get_indexData()->size(), 2112u);
  EXPECT_EQ(vertex(*sphere, 32).u, 1);
  // A UV scale set before a change of segments applies to the new UVs.
  sphere->scaleUV(2, 1);
  sphere->set_segmentsH(6);
  EXPECT_EQ(vertex(*sphere, 32).u, 2);
}

TEST(PrimitiveBase, MeshBoundsFollowARebuild) {
  auto sphere = std::make_shared<SphereGeometry>(10);
  auto mesh = std::make_shared<q3d::entities::Mesh>(sphere);
  EXPECT_NEAR(mesh->get_bounds()->get_max()->y, 10, 1e-9);
  sphere->set_radius(25);
  mesh->get_subMeshes();
  EXPECT_NEAR(mesh->get_bounds()->get_max()->y, 25, 1e-9);
}

TEST(PrimitiveBase, SegmentCountsBelowOneAreRefused) {
  const std::vector<std::function<void()>> refused = {
      [] { SphereGeometry(50, 0, 12); },
      [] { SphereGeometry(50, 16, -1); },
      [] { SphereGeometry().set_segmentsH(0); },
      [] { TorusGeometry(50, 50, 0); },
      [] { TorusGeometry().set_segmentsT(0); },
      [] { CubeGeometry().set_segmentsD(0.5); },
      [] { CubeGeometry().set_segmentsW(std::nan("")); },
      [] { CubeGeometry(100, 100, 100, 1, 0); },
      [] { PlaneGeometry(100, 100, 0); },
      [] { PlaneGeometry().set_segmentsH(-2); },
      [] { CylinderGeometry(50, 50, 100, 0); },
      [] { CylinderGeometry().set_segmentsH(0); },
  };
  for (std::size_t i = 0; i < refused.size(); ++i) EXPECT_THROW(refused[i](), rt::Error) << i;
  SphereGeometry kept;
  EXPECT_THROW(kept.set_segmentsW(0), rt::Error);
  EXPECT_EQ(kept.get_segmentsW(), 16);
  EXPECT_EQ(sub(kept).get_numVertices(), 221);
}

// Counts whose lists would not fit are refused by name of the limit, before
// anything is sized from a product that may have wrapped; a refused setter
// keeps the shape that was there.
TEST(PrimitiveBase, ShapesTooLargeToHoldAreRefused) {
  const std::vector<std::function<void()>> refused = {
      [] { PlaneGeometry(100, 100, 2, 1000000000); },
      [] { PlaneGeometry(100, 100, 65536, 65536); },
      [] { PlaneGeometry(100, 100, 4096, 4096, true, false).set_doubleSided(true); },
      [] { SphereGeometry(50, 100000, 100000); },
      [] { SphereGeometry().set_segmentsW(2147483647); },
      [] { TorusGeometry(50, 10, 46341, 46341); },
      [] { CubeGeometry(100, 100, 100, 1e9, 1e9, 1); },
      [] { CubeGeometry().set_segmentsD(1e300); },
      [] { CylinderGeometry(50, 50, 100, 2147483647, 1); },
      [] { q3d::primitives::WireframeSphere(50, 100000, 100000); },
  };
  for (std::size_t i = 0; i < refused.size(); ++i) {
    try {
      refused[i]();
      ADD_FAILURE() << i << " was not refused";
    } catch (const rt::Error& e) {
      EXPECT_NE(e.message().find("at most"), std::string::npos) << i << ": " << e.message();
    }
  }
  PlaneGeometry kept(100, 100, 8, 8);
  EXPECT_THROW(kept.set_segmentsW(1 << 30), rt::Error);
  EXPECT_EQ(kept.get_segmentsW(), 8);
  EXPECT_EQ(sub(kept).get_numVertices(), 81);
  // Written by name, past any setter: the build refuses it instead.
  auto wire = std::make_shared<q3d::primitives::WireframeSphere>();
  rt::Dynamic w = rt::Dynamic::fromObject(wire);
  w.set("_segmentsW", rt::Dynamic(1 << 20));
  w.set("_segmentsH", rt::Dynamic(1 << 20));
  wire->invalidateGeometry();
  EXPECT_THROW(wire->updateGeometry(), rt::Error);
}

TEST(PrimitiveBase, ScriptsBuildThemByName) {
  auto made = rt::ClassInfo::byName("q3d.primitives.TorusGeometry")->createInstance(std::vector<rt::Dynamic>{rt::Dynamic(40), rt::Dynamic(10)});
  auto& torus = static_cast<TorusGeometry&>(*made);
  EXPECT_EQ(torus.get_segmentsR(), 16);
  EXPECT_EQ(torus.get_tubeRadius(), 10);
  rt::Dynamic::fromObject(made).set("segmentsT", rt::Dynamic(4));
  EXPECT_EQ(sub(torus).get_numVertices(), 5 * 17);
}

}  // namespace
