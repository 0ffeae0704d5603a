// The bounding volumes against hand-computed values: fitting, corners,
// frustum planes, rays, points, plane classification and transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"
#include "q3d/bounds/AxisAlignedBoundingBox.h"
#include "q3d/bounds/BoundingSphere.h"
#include "q3d/bounds/NullBounds.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/primitives/WireframeCube.h"
#include "q3d/primitives/WireframeSphere.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace {

using nme::geom::Matrix3D;
using nme::geom::Vector3D;
using q3d::bounds::AxisAlignedBoundingBox;
using q3d::bounds::BoundingSphere;
using q3d::bounds::BoundingVolumeBase;
using q3d::bounds::NullBounds;
using q3d::core::math::Plane3D;
using q3d::core::math::PlaneClassification;

auto vec(double x, double y, double z) { return std::make_shared<Vector3D>(x, y, z); }
auto plane(double a, double b, double c, double d) { return std::make_shared<Plane3D>(a, b, c, d); }

// Each component is compared on its own, so a failure shows which axis is off. The tolerance is
// absolute, which suits the small values used here.
void expectVec(const Vector3D& v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-9);
  EXPECT_NEAR(v.y, y, 1e-9);
  EXPECT_NEAR(v.z, z, 1e-9);
}

// The box of the worked examples: centre 0, half extents (1, 2, 3).
std::shared_ptr<AxisAlignedBoundingBox> box123() {
  auto b = std::make_shared<AxisAlignedBoundingBox>();
  b->fromExtremes(-1, -2, -3, 1, 2, 3);
  return b;
}

// Runs fitting on one box object throughout, so each case also shows that nothing from the
// previous fit survives: the empty vertex list coming back as all zeros is a result, not a
// leftover.
TEST(BoundingVolume, FitsVerticesAndGeometryAndListsItsCorners) {
  AxisAlignedBoundingBox b;
  EXPECT_EQ(b.get_aabbPoints(), std::vector<double>(24, 0.0));
  // Both the address of the corner list and the shared minimum are kept from before the first fit.
  // Later checks compare against them, because callers may hold on to either one while the box
  // changes.
  const auto* corners = &b.get_aabbPoints();
  const auto min = b.get_min();

  struct Case {
    std::vector<double> vertices;
    double lo[3], hi[3];
  };
  // Vertices are flat x, y, z triples. In the last case the three points are (0, 0, 0), (-2, 5, 1)
  // and (3, -1, 7), so the extremes of one axis can come from different points than those of
  // another.
  const Case cases[] = {
      {{}, {0, 0, 0}, {0, 0, 0}},
      {{5, 1, 2}, {5, 1, 2}, {5, 1, 2}},
      {{1, 2, 3, 4}, {1, 0, 0}, {4, 2, 3}},  // the missing values of the second vertex count as 0
      {{0, 0, 0, -2, 5, 1, 3, -1, 7}, {-2, -1, 0}, {3, 5, 7}},
  };
  for (const auto& c : cases) {
    b.fromVertices(c.vertices);
    expectVec(*b.get_min(), c.lo[0], c.lo[1], c.lo[2]);
    expectVec(*b.get_max(), c.hi[0], c.hi[1], c.hi[2]);
  }
  EXPECT_EQ(b.get_min(), min);  // changed in place, never replaced

  b.fromExtremes(-1, -2, -3, 1, 2, 3);
  const auto& p = b.get_aabbPoints();
  EXPECT_EQ(&p, corners);
  // Corners are listed with x changing fastest, then y, then z. The first three are therefore
  // (min, min, min), (max, min, min) and (min, max, min), and the last is the maximum on all axes.
  EXPECT_EQ(std::vector<double>(p.begin(), p.begin() + 9), (std::vector<double>{-1, -2, -3, 1, -2, -3, -1, 2, -3}));
  EXPECT_EQ(std::vector<double>(p.end() - 3, p.end()), (std::vector<double>{1, 2, 3}));

  // A geometry: all sub-geometries, the first vertex holding the largest x.
  auto g = std::make_shared<q3d::core::base::Geometry>();
  b.fromGeometry(g);
  expectVec(*b.get_max(), 0, 0, 0);
  // The overall extremes are split between the two parts: x = 9 and z = -4 come from the first, y
  // = -3 and z = 5 from the second. Fitting only one of them would fail. The x range 0 to 9 then
  // gives a half extent of 4.5.
  for (auto data : {std::vector<double>{9, 0, 0, 1, 1, 1, 2, 2, -4}, std::vector<double>{0, -3, 0, 1, 1, 1, 0, 0, 5}}) {
    auto s = std::make_shared<q3d::core::base::SubGeometry>();
    s->updateVertexData(std::make_shared<std::vector<double>>(data));
    s->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2}));
    g->addSubGeometry(s);
  }
  b.fromGeometry(g);
  expectVec(*b.get_min(), 0, -3, -4);
  expectVec(*b.get_max(), 9, 2, 5);
  EXPECT_DOUBLE_EQ(b.get_halfExtentsX(), 4.5);
  EXPECT_THROW(b.fromGeometry(nullptr), rt::Error);
}

// Sharing a boundary is not overlapping. The first box starts at x = 1, exactly where the other
// ends, and is rejected; the one starting at 0.5 shares the stretch up to 1 and is accepted. For
// the same reason a box of zero size does not overlap even itself.
TEST(BoundingVolume, OverlapIsStrict) {
  auto a = box123();
  AxisAlignedBoundingBox face, apart, empty;
  face.fromExtremes(1, -2, -3, 3, 2, 3);
  apart.fromExtremes(0.5, 0, 0, 9, 9, 9);
  EXPECT_FALSE(a->overlaps(face));
  EXPECT_TRUE(a->overlaps(*a));
  EXPECT_TRUE(a->overlaps(apart));
  EXPECT_FALSE(empty.overlaps(empty));
}

TEST(AxisAlignedBoundingBox, PointsPlanesAndFrusta) {
  auto b = box123();
  EXPECT_TRUE(b->containsPoint(vec(1, 2, 3)));
  EXPECT_FALSE(b->containsPoint(vec(1.0001, 0, 0)));

  struct Case {
    std::vector<std::shared_ptr<Plane3D>> planes;
    bool in;
  };
  // A point counts as inside a plane when a*x + b*y + c*z - d is not negative, and a box is
  // rejected once its farthest corner along the normal fails that. For d = 1.5 the best corner
  // gives 1 - 1.5 = -0.5, so it is out; for d = 1 it gives 0, which still counts as in. With no
  // planes nothing can reject the box.
  const Case cases[] = {
      {{plane(1, 0, 0, 1)}, true},     // touches x = 1
      {{plane(1, 0, 0, 1.5)}, false},  // wholly on the outer side
      {{plane(-2, 0, 0, 0)}, true},    // not normalised, crosses
      {{plane(0, 0, 1, -3), plane(0, 0, -1, -3), plane(0, 1, 0, 2.5)}, false},  // the last one rejects
      {{}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(b->isInFrustum(c.planes, static_cast<int>(c.planes.size())), c.in);
  // Only the first count planes are read.
  EXPECT_TRUE(b->isInFrustum({plane(1, 0, 0, 0), plane(1, 0, 0, 5)}, 1));
  // A null plane within the count raises an error instead of being skipped.
  EXPECT_THROW(b->isInFrustum({nullptr}, 1), rt::Error);

  // Classification needs the whole box on one side. The centre's signed value is 2, -2 and 0 in
  // turn, against a reach of 1 along x, so only the last plane cuts the box.
  EXPECT_EQ(b->classifyToPlane(Plane3D(1, 0, 0, -2)), PlaneClassification::FRONT);
  EXPECT_EQ(b->classifyToPlane(Plane3D(1, 0, 0, 2)), PlaneClassification::BACK);
  EXPECT_EQ(b->classifyToPlane(Plane3D(1, 0, 0, 0)), PlaneClassification::INTERSECT);

  // The caller's vector is filled and returned, so its old contents must not matter. Each
  // coordinate is clamped separately: 5 becomes 1, 0 stays, -9 becomes -3. Without a target the
  // call supplies a vector of its own.
  auto target = vec(7, 7, 7);
  auto out = b->closestPointToPoint(vec(5, 0, -9), target);
  EXPECT_EQ(out, target);
  expectVec(*out, 1, 0, -3);
  EXPECT_NE(b->closestPointToPoint(vec(0, 0, 0)), nullptr);
}

TEST(AxisAlignedBoundingBox, RaysEnterThroughTheirEntryFace) {
  auto b = box123();
  struct Case {
    double px, py, pz, dx, dy, dz;
    double t;
    double nx, ny, nz;
  };
  // The distance solves position + t * direction = face, so (1 - 5) / -2 gives 2 for the doubled
  // direction. The diagonal ray crosses z = -3 at t = 1, but there x is -3, outside the box; at t
  // = 3 it meets x = -1 with z = -1, inside the face. A result of -1 means no hit, and the 9s show
  // that the normal was not written.
  const Case cases[] = {
      {5, 0, 0, -1, 0, 0, 4, 1, 0, 0},
      {5, 0, 0, -2, 0, 0, 2, 1, 0, 0},  // in units of the direction's length
      {0, -10, 0, 0, 1, 0, 8, 0, -1, 0},
      {0.5, 0.5, 10, 0, 0, -1, 7, 0, 0, 1},
      {-4, 0, -4, 1, 0, 1, 3, -1, 0, 0},  // enters through -x before it could reach -z
      {5, 0, 0, 1, 0, 0, -1, 9, 9, 9},    // points away
      {5, 2, 0, -1, 0, 0, -1, 9, 9, 9},   // meets only an edge
      {5, 0, 0, 0, 0, 0, -1, 9, 9, 9},    // no direction
  };
  for (const auto& c : cases) {
    auto n = vec(9, 9, 9);
    EXPECT_DOUBLE_EQ(b->rayIntersection(vec(c.px, c.py, c.pz), vec(c.dx, c.dy, c.dz), n), c.t)
        << c.px << " " << c.py << " " << c.pz;
    expectVec(*n, c.nx, c.ny, c.nz);
  }
  auto n = vec(9, 9, 9);
  EXPECT_EQ(b->rayIntersection(vec(0, 0, 0), vec(1, 0, 0), n), 0);
  expectVec(*n, 9, 9, 9);  // from inside the normal is left alone
  // The normal is written only on a hit from outside, so a null one raises an error there, while
  // the miss below returns -1 without needing it.
  EXPECT_THROW(b->rayIntersection(vec(5, 0, 0), vec(-1, 0, 0), nullptr), rt::Error);
  EXPECT_EQ(b->rayIntersection(vec(5, 0, 0), vec(1, 0, 0), nullptr), -1);
}

TEST(AxisAlignedBoundingBox, TransformsCloneAndShowsItself) {
  auto b = box123();
  Matrix3D m;
  m.appendTranslation(10, 0, 0);
  AxisAlignedBoundingBox moved;
  moved.transformFrom(*b, m);
  EXPECT_DOUBLE_EQ(moved.get_centerX(), 10);
  EXPECT_DOUBLE_EQ(moved.get_halfExtentsZ(), 3);
  Matrix3D turn;
  turn.appendRotation(90, vec(0, 0, 1));
  // Source and destination are the same object, so the old centre and extents must be read before
  // they are overwritten. A quarter turn about z takes the centre (10, 0, 0) to (0, 10, 0) and
  // swaps the x and y half extents, which puts the first corner at (-2, 9, -3).
  moved.transformFrom(moved, turn);  // into itself
  EXPECT_NEAR(moved.get_halfExtentsX(), 2, 1e-9);
  EXPECT_NEAR(moved.get_halfExtentsY(), 1, 1e-9);
  EXPECT_NEAR(moved.get_halfExtentsZ(), 3, 1e-9);
  EXPECT_NEAR(moved.get_centerY(), 10, 1e-9);
  const auto& p = moved.get_aabbPoints();
  EXPECT_NEAR(p[0], -2, 1e-9);
  EXPECT_NEAR(p[1], 9, 1e-9);
  EXPECT_NEAR(p[23], 3, 1e-9);
  // A volume of another kind is refused before anything is changed, as the unchanged half extent
  // shows.
  EXPECT_THROW(moved.transformFrom(BoundingSphere(), m), rt::Error);
  EXPECT_DOUBLE_EQ(moved.get_halfExtentsZ(), 3);

  auto copy = std::dynamic_pointer_cast<AxisAlignedBoundingBox>(b->clone());
  ASSERT_TRUE(copy);
  EXPECT_DOUBLE_EQ(copy->get_halfExtentsY(), 2);

  // The wireframe is made once, follows every change, and a new one comes
  // after it was disposed of.
  auto wire = b->get_boundingRenderable();
  EXPECT_EQ(b->get_boundingRenderable(), wire);
  ASSERT_TRUE(std::dynamic_pointer_cast<q3d::primitives::WireframeCube>(wire));
  // The cube is scaled by the full size, twice the half extent of 3. Later changes to the box
  // reach this same object without asking for it again, and an empty box gives a scale of 0.001
  // rather than 0.
  EXPECT_DOUBLE_EQ(wire->get_scaleZ(), 6);
  b->transformFrom(*b, m);
  EXPECT_DOUBLE_EQ(wire->get_x(), 10);
  b->nullify();
  EXPECT_DOUBLE_EQ(wire->get_scaleX(), 0.001);
  EXPECT_DOUBLE_EQ(wire->get_x(), 0);
  b->disposeRenderable();
  EXPECT_EQ(std::static_pointer_cast<q3d::primitives::WireframePrimitiveBase>(wire)->get_material(), nullptr);
  // The old wireframe is still held here, so its address cannot be reused and the comparison
  // really tells the two objects apart.
  EXPECT_NE(b->get_boundingRenderable(), wire);
}

TEST(BoundingSphere, EnclosesItsExtremesAndAnswersFromItsCentre) {
  BoundingSphere s;
  s.fromExtremes(-1, -1, -1, 1, 1, 1);
  // The sphere through the box's corners, so every corner is inside.
  EXPECT_NEAR(s.get_radius(), std::sqrt(3.0), 1e-12);
  // The stored extremes stay those passed in, although the radius reaches beyond them. The clone
  // below is built from centre and radius instead, so its minimum lies at -sqrt(3).
  expectVec(*s.get_max(), 1, 1, 1);
  const auto& corners = s.get_aabbPoints();
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(s.containsPoint(vec(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]) )) << i;
  auto copy = s.clone();
  EXPECT_NEAR(copy->get_min()->x, -std::sqrt(3.0), 1e-12);

  s.fromSphere(vec(0, 0, 0), 1);
  expectVec(*s.get_min(), -1, -1, -1);
  auto n = vec(9, 9, 9);
  EXPECT_DOUBLE_EQ(s.rayIntersection(vec(0, 0, 5), vec(0, 0, -1), n), 4);
  expectVec(*n, 0, 0, 1);
  EXPECT_DOUBLE_EQ(s.rayIntersection(vec(0, 0, 5), vec(0, 0, -2), n), 2);
  // The normal is reset after the hits above, so that the misses and the start from inside can be
  // seen to leave it alone.
  n->setTo(9, 9, 9);
  EXPECT_EQ(s.rayIntersection(vec(0, 0, 5), vec(0, 0, 1), n), -1);
  EXPECT_EQ(s.rayIntersection(vec(0, 0, 0.5), vec(0, 0, 1), n), 0);
  EXPECT_EQ(s.rayIntersection(vec(0, 3, 5), vec(0, 0, -1), n), -1);
  expectVec(*n, 9, 9, 9);

  // The frustum test tests the enclosing cube; classification the centre
  // against (|a| + |b| + |c|) times the radius.
  EXPECT_TRUE(s.isInFrustum({plane(1, 1, 0, 1.5)}, 1));
  EXPECT_FALSE(s.isInFrustum({plane(1, 1, 0, 2.5)}, 1));
  // With a radius of 1 the threshold is 3: the centre's value of -4 lies beyond it, while -2 does
  // not.
  EXPECT_EQ(s.classifyToPlane(Plane3D(1, 1, 1, 4)), PlaneClassification::BACK);
  EXPECT_EQ(s.classifyToPlane(Plane3D(1, 1, 1, 2)), PlaneClassification::INTERSECT);
  EXPECT_EQ(s.classifyToPlane(Plane3D(0, 1, 0, -2)), PlaneClassification::FRONT);

  Matrix3D m;
  m.appendScale(2, 2, 2);
  m.appendTranslation(0, 5, 0);
  BoundingSphere moved;
  moved.transformFrom(s, m);
  EXPECT_DOUBLE_EQ(moved.get_centerY(), 5);
  // The value is half the diagonal of a cube with half extent 2: sqrt(4 + 4 + 4).
  EXPECT_NEAR(moved.get_radius(), std::sqrt(12.0), 1e-12);  // never smaller than the true 2
  EXPECT_THROW(moved.transformFrom(AxisAlignedBoundingBox(), m), rt::Error);

  auto wire = moved.get_boundingRenderable();
  // Here the scale is the radius itself, not the full size as with the box's cube.
  EXPECT_NEAR(wire->get_scaleX(), std::sqrt(12.0), 1e-12);
  EXPECT_DOUBLE_EQ(wire->get_y(), 5);
  moved.nullify();
  EXPECT_DOUBLE_EQ(wire->get_scaleY(), 0.001);
}

// Only the flag given at construction decides the frustum answer; planes, extremes and matrices
// have no influence. Being always in does not extend to points or rays, which are never reported
// as hit.
TEST(NullBounds, FixedAnswersAndNoRayHits) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  NullBounds in, out(false);
  EXPECT_EQ(in.get_min()->x, -inf);
  EXPECT_EQ(out.get_min()->x, inf);
  EXPECT_EQ(in.get_max()->z, inf);
  EXPECT_TRUE(in.isInFrustum({plane(1, 0, 0, 1e300)}, 1));
  EXPECT_FALSE(out.isInFrustum({}, 0));
  auto n = vec(9, 9, 9);
  EXPECT_EQ(in.rayIntersection(vec(0, 0, 0), vec(1, 0, 0), n), -1);
  expectVec(*n, 9, 9, 9);
  EXPECT_FALSE(in.containsPoint(vec(0, 0, 0)));
  EXPECT_EQ(in.classifyToPlane(Plane3D(1, 0, 0, 0)), PlaneClassification::INTERSECT);
  in.fromExtremes(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(in.get_max()->x, inf);

  // Transforming from another volume of this kind copies its flag, so this one now answers false.
  // The refused box afterwards leaves that flag as it was.
  in.transformFrom(out, Matrix3D());
  EXPECT_FALSE(in.isInFrustum({}, 0));
  EXPECT_THROW(in.transformFrom(AxisAlignedBoundingBox(), Matrix3D()), rt::Error);
  EXPECT_FALSE(in.get_alwaysIn());

  auto wire = std::make_shared<q3d::primitives::WireframeCube>();
  NullBounds given(true, wire);
  EXPECT_EQ(given.get_boundingRenderable(), wire);
  // The clone takes over the flag but not the supplied wireframe. It makes its own sphere on first
  // request and then keeps returning it.
  auto copy = std::static_pointer_cast<NullBounds>(given.clone());
  EXPECT_TRUE(copy->get_alwaysIn());
  auto sphere = std::dynamic_pointer_cast<q3d::primitives::WireframeSphere>(copy->get_boundingRenderable());
  ASSERT_TRUE(sphere);
  EXPECT_EQ(sphere->get_radius(), 100);
  EXPECT_EQ(copy->get_boundingRenderable(), sphere);

  // The bare base is abstract.
  BoundingVolumeBase base;
  EXPECT_THROW(base.clone(), rt::Error);
  EXPECT_THROW(base.isInFrustum({}, 0), rt::Error);
  EXPECT_EQ(base.rayIntersection(vec(0, 0, 0), vec(1, 0, 0), n), -1);
  for (const char* name : {"q3d.bounds.NullBounds", "q3d.bounds.BoundingSphere", "q3d.primitives.WireframeSphere"})
    EXPECT_NE(rt::ClassInfo::byName(name)->createInstance({}), nullptr) << name;
}

}  // namespace
