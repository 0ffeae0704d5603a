/*
 * Checks quaternions, planes, matrix helpers and list helpers against values worked out by hand.
 * The tests share only constants and small builders, but within a test one receiver is often
 * overwritten by call after call, so the order of its steps matters. Together they pin the
 * conventions callers depend on: quaternion angles are in radians while matrix rotations are in
 * degrees, a plane measures a·x + b·y + c·z − d, and raw matrix data is stored column by column.
 * Exact comparison is mostly kept for results without rounding; the rest get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"
#include "q3d/core/math/MathConsts.h"
#include "q3d/core/math/Matrix3DUtils.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/core/math/Quaternion.h"
#include "q3d/utils/ArrayUtils.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"

namespace {

using nme::geom::Matrix3D;
using nme::geom::Vector3D;
using q3d::core::math::Matrix3DUtils;
using q3d::core::math::Plane3D;
using q3d::core::math::PlaneClassification;
using q3d::core::math::Quaternion;

constexpr double kPi = 3.141592653589793;
// Sine and cosine of 45°, the half angle of a quarter turn, so (0, 0, kS, kS) is 90° about z.
const double kS = std::sqrt(0.5);

auto vec(double x, double y, double z) { return std::make_shared<Vector3D>(x, y, z); }
auto quat(double x, double y, double z, double w) { return std::make_shared<Quaternion>(x, y, z, w); }

// Compares component by component, so q and −q count as different although they are the same
// rotation; the expected sign matters.
void expectQuat(const Quaternion& q, double x, double y, double z, double w, double tol = 1e-12) {
  EXPECT_NEAR(q.x, x, tol);
  EXPECT_NEAR(q.y, y, tol);
  EXPECT_NEAR(q.z, z, tol);
  EXPECT_NEAR(q.w, w, tol);
}

TEST(Quaternion, ProductsAndAxisAngles) {
  Quaternion q;
  EXPECT_EQ(q.toString(), "{x:0 y:0 z:0 w:1}");
  EXPECT_EQ(q.get_magnitude(), 1);
  auto qb = quat(1, 2, 3, 4);
  q.multiply(std::make_shared<Quaternion>(), qb);
  expectQuat(q, 1, 2, 3, 4);
  // i·j = k, j·i = −k; the receiver may be an operand.
  auto i = quat(1, 0, 0, 0);
  auto j = quat(0, 1, 0, 0);
  q.multiply(i, j);
  expectQuat(q, 0, 0, 1, 0);
  // The receiver is also the left operand, so the product must be finished before any component is
  // overwritten. From here on j holds −k.
  j->multiply(j, i);
  expectQuat(*j, 0, 0, -1, 0);

  q.fromAxisAngle(vec(0, 0, 1), kPi);
  expectQuat(q, 0, 0, 1, std::cos(kPi / 2));
  // This is the bare product of q and the vector taken as a quaternion with w = 0, not a rotation:
  // k·i = j. Rotating (1, 0, 0) by this half turn would give (−1, 0, 0).
  auto t = q.multiplyVector(vec(1, 0, 0));
  expectQuat(*t, 0, 1, 0, 0);
}

TEST(Quaternion, EulerAnglesRoundTripIncludingQuarterTurns) {
  Quaternion q;
  q.fromEulerAngles(0, 0, kPi / 2);
  expectQuat(q, 0, 0, kS, kS);
  auto e = q.toEulerAngles();
  EXPECT_NEAR(e->z, kPi / 2, 1e-12);
  // At a quarter turn about y the sine reaches 1 by rounding; no NaN.
  for (double ay : {kPi / 2, -kPi / 2, 0.3}) {
    q.fromEulerAngles(0.2, ay, 0.1);
    e = q.toEulerAngles();
    EXPECT_FALSE(std::isnan(e->y)) << ay;
    // The tolerance is wide because an arcsine near 1 magnifies rounding: an error of 1e-16 in the
    // sine moves the angle by about 1e-8. Only y is compared, since at a quarter turn x and z are
    // no longer determined separately.
    EXPECT_NEAR(e->y, ay, 1e-6) << ay;
  }
  // The Euler order agrees with the object transform: x first, then y, z.
  q.fromEulerAngles(kPi / 2, kPi / 2, 0);
  // Turning about x takes (0, 1, 0) to (0, 0, 1), and y then takes that to (1, 0, 0). In the other
  // order the point would end at (0, 0, 1).
  auto p = q.rotatePoint(vec(0, 1, 0));
  EXPECT_NEAR(p->x, 1, 1e-12);
  EXPECT_NEAR(p->y, 0, 1e-12);
}

TEST(Quaternion, Interpolation) {
  struct Case {
    const char* what;
    bool spherical;
    Quaternion a, b;
    double t;
    Quaternion want;
  };
  // Inputs with a negative dot product go the short way round. In "shorter arc" the second one
  // negated is a quarter turn, so halfway is 45°, with half angle π/8. In "lerp opposite" an
  // average without the negation would have length zero. "lerp half" averages to (0, 0, 0.5, 0.5),
  // which has to be normalised to reach kS.
  const std::vector<Case> cases{
      {"slerp start", true, {0, 0, 0, 1}, {0, 0, 1, 0}, 0, {0, 0, 0, 1}},
      {"slerp end", true, {0, 0, 0, 1}, {0, 0, 1, 0}, 1, {0, 0, 1, 0}},
      {"slerp half", true, {0, 0, 0, 1}, {0, 0, 1, 0}, 0.5, {0, 0, kS, kS}},
      {"slerp shorter arc", true, {0, 0, 0, 1}, {0, 0, -kS, -kS}, 0.5, {0, 0, std::sin(kPi / 8), std::cos(kPi / 8)}},
      {"lerp opposite", false, {0, 0, 0, 1}, {0, 0, 0, -1}, 0.5, {0, 0, 0, 1}},
      {"lerp half", false, {0, 0, 0, 1}, {0, 0, 1, 0}, 0.5, {0, 0, kS, kS}},
  };
  for (const auto& c : cases) {
    Quaternion q;
    auto a = std::make_shared<Quaternion>(c.a), b = std::make_shared<Quaternion>(c.b);
    if (c.spherical) q.slerp(a, b, c.t);
    else q.lerp(a, b, c.t);
    SCOPED_TRACE(c.what);
    expectQuat(q, c.want.x, c.want.y, c.want.z, c.want.w);
  }
  // Nearly opposite: the second is negated and the near branch normalises.
  Quaternion q;
  // The dot product is −0.99. After the negation a plain midpoint would have length √0.995, about
  // 0.9975, so the tight tolerance fails if normalising is left out.
  q.slerp(quat(0, 0, 0, 1), quat(0, 0, std::sqrt(1 - 0.99 * 0.99), -0.99), 0.5);
  EXPECT_NEAR(q.get_magnitude(), 1, 1e-12);
}

TEST(Quaternion, MatricesAndRawData) {
  Quaternion q;
  q.fromAxisAngle(vec(0, 0, 1), kPi / 2);
  auto m = q.toMatrix3D();
  auto p = m->transformVector(vec(1, 0, 0));
  EXPECT_NEAR(p->y, 1, 1e-12);
  std::vector<double> rows;
  // With the flag set, three rows of four come out row by row, while raw() runs down the columns;
  // hence the swapped indices in the loop.
  q.toRawData(rows, true);
  ASSERT_EQ(rows.size(), 12u);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rows[4 * r + c], m->raw()[4 * c + r], 1e-12);
  rows.clear();
  q.toRawData(rows);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[15], 1);

  // toMatrix3D does not normalise: w = 2 puts 2² = 4 on the diagonal, where quaternion2matrix
  // still gives 1. The two are interchangeable only for unit quaternions.
  auto doubled = Quaternion(0, 0, 0, 2).toMatrix3D();
  EXPECT_EQ(doubled->raw()[0], 4);
  EXPECT_EQ(doubled->raw()[10], 4);
  EXPECT_EQ(Matrix3DUtils::quaternion2matrix(quat(0, 0, 0, 2))->raw()[0], 1);
  // For a unit quaternion both forms agree.
  auto viaUtils = Matrix3DUtils::quaternion2matrix(std::make_shared<Quaternion>(q));
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(viaUtils->raw()[k], m->raw()[k], 1e-12);

  Quaternion back;
  back.fromMatrix(m);
  expectQuat(back, q.x, q.y, q.z, q.w, 1e-9);

  // The point is both input and output here, so x and y must be read before either is written. The
  // w of 7 shows that rotatePoint leaves the target's w alone.
  auto target = vec(1, 0, 0);
  target->w = 7;
  q.rotatePoint(target, target);
  EXPECT_NEAR(target->x, 0, 1e-12);
  EXPECT_NEAR(target->y, 1, 1e-12);
  EXPECT_EQ(target->w, 7);
}

TEST(Plane3D, AlignmentDistanceAndClassification) {
  struct Case {
    Plane3D plane;
    int alignment;
    Vector3D point;
    double distance;
    int side;
  };
  // Distances are not divided by the normal's length: for {0, 0, 2, 4} and z = 3 the result is 2·3
  // − 4 = 2, though the true distance is 1. The band counted as INTERSECT includes both its ends,
  // so ±0.01 is on the plane and 0.0101 is in front.
  const std::vector<Case> cases{
      {{}, Plane3D::ALIGN_XY_AXIS, {5, 5, 3}, 0, PlaneClassification::INTERSECT},
      {{0, 0, 2, 4}, Plane3D::ALIGN_XY_AXIS, {5, 5, 3}, 2, PlaneClassification::FRONT},
      {{1, 0, 0, 0}, Plane3D::ALIGN_YZ_AXIS, {-3, 9, 9}, -3, PlaneClassification::BACK},
      {{0, 1, 0, 0}, Plane3D::ALIGN_XZ_AXIS, {9, 0.01, 9}, 0.01, PlaneClassification::INTERSECT},
      {{0, 1, 0, 0}, Plane3D::ALIGN_XZ_AXIS, {9, -0.01, 9}, -0.01, PlaneClassification::INTERSECT},
      {{0, 1, 0, 0}, Plane3D::ALIGN_XZ_AXIS, {9, 0.0101, 9}, 0.0101, PlaneClassification::FRONT},
      {{1, 1, 0, 0}, Plane3D::ALIGN_ANY, {1, 2, 3}, 3, PlaneClassification::FRONT},
  };
  for (auto c : cases) {
    auto pt = std::make_shared<Vector3D>(c.point);
    EXPECT_EQ(c.plane.get_alignment(), c.alignment) << c.plane.toString();
    EXPECT_NEAR(c.plane.distance(pt), c.distance, 1e-12) << c.plane.toString();
    EXPECT_EQ(c.plane.classifyPoint(pt), c.side) << c.plane.toString();
  }
  // Comparisons with NaN are false, so these two cases pin the result that is left over: FRONT for
  // this axis-aligned plane, INTERSECT for the general one.
  Plane3D nanD(0, 0, 1, std::nan(""));
  EXPECT_EQ(nanD.classifyPoint(vec(0, 0, -5)), PlaneClassification::FRONT);
  Plane3D any(1, 1, 1, 0);
  EXPECT_EQ(any.classifyPoint(vec(std::nan(""), 0, 0)), PlaneClassification::INTERSECT);
  EXPECT_EQ(Plane3D(0, 0, 1, 0.5).toString(), "Plane3D [a:0, b:0, c:1, d:0.5].");
}

TEST(Plane3D, DirectWritesToCoefficientsCount) {
  // A plane made empty and then filled in place, as mirror textures do.
  Plane3D p;
  p.a = 1;
  p.d = 2;
  EXPECT_EQ(p.distance(vec(5, 0, 0)), 3);
  EXPECT_EQ(p.get_alignment(), Plane3D::ALIGN_YZ_AXIS);
  Plane3D q(0, 0, 1, 0);
  // The plane began aligned to XY, where z alone would do. The distance 2 + 3 = 5 includes the new
  // a; an alignment remembered from construction would give 3.
  q.a = 1;
  EXPECT_EQ(q.distance(vec(2, 0, 3)), 5);
}

TEST(Plane3D, FromPointsNormalAndReflection) {
  Plane3D p;
  p.fromPoints(vec(0, 0, 0), vec(1, 0, 0), vec(0, 1, 0));
  EXPECT_EQ(p.toString(), "Plane3D [a:0, b:0, c:1, d:0].");
  // Swapping the last two points reverses the cross product and flips the normal.
  p.fromPoints(vec(0, 0, 0), vec(0, 1, 0), vec(1, 0, 0));
  EXPECT_EQ(p.c, -1);
  // The normal keeps the length of the cross product, 2 · 2 = 4, until normalize() is called.
  p.fromPoints(vec(0, 0, 0), vec(2, 0, 0), vec(0, 2, 0));
  EXPECT_EQ(p.c, 4);
  auto self = std::make_shared<Plane3D>(p);
  self->normalize();
  EXPECT_EQ(self->toString(), "Plane3D [a:0, b:0, c:1, d:0].");
  // The normal is again taken as given, so d is the dot product 2 · 3 = 6.
  p.fromNormalAndPoint(vec(0, 2, 0), vec(0, 3, 0));
  EXPECT_EQ(p.d, 6);

  // Mirror in y = 1 written as 0·x + 1·y + 0·z − 1 = 0: d is −1 here,
  // while distance() measures the same plane with d = +1.
  auto mirror = Matrix3DUtils::reflection(std::make_shared<Plane3D>(0, 1, 0, -1));
  // The point lies 2 above the mirror, so its image lies 2 below it, at 1 − 2 = −1.
  auto q = mirror->transformVector(vec(4, 3, 5));
  EXPECT_NEAR(q->x, 4, 1e-12);
  EXPECT_NEAR(q->y, -1, 1e-12);
  EXPECT_NEAR(q->z, 5, 1e-12);
  Plane3D measured(0, 1, 0, 1);
  EXPECT_EQ(measured.distance(vec(4, 3, 5)), 2);
}

TEST(Matrix3DUtils, AxesCompareLookAtAndTransform) {
  auto m = std::make_shared<Matrix3D>();
  // The uneven scale gives the axes lengths 2, 3 and 4, so results of length 1 show that the
  // getters normalise.
  m->appendScale(2, 3, 4);
  m->appendRotation(90, vec(0, 0, 1));
  auto r = Matrix3DUtils::getRight(m);
  EXPECT_NEAR(r->y, 1, 1e-12);
  auto u = Matrix3DUtils::getUp(m);
  EXPECT_NEAR(u->x, -1, 1e-12);
  EXPECT_NEAR(Matrix3DUtils::getForward(m)->z, 1, 1e-12);
  EXPECT_TRUE(Matrix3DUtils::compare(m, m->clone()));
  auto other = m->clone();
  // NaN differs from itself, so compare must look at the elements even when both arguments are the
  // same matrix.
  other->raw()[15] = std::nan("");
  EXPECT_FALSE(Matrix3DUtils::compare(other, other));

  auto view = std::make_shared<Matrix3D>();
  Matrix3DUtils::lookAt(view, vec(0, 0, 10), vec(0, 0, -1), vec(0, 1, 0));
  auto p = view->transformVector(vec(0, 0, 0));
  EXPECT_NEAR(p->z, -10, 1e-12);  // ten units in front of the viewer
  auto hom = std::make_shared<Vector3D>(1, 2, 3, 1);
  auto proj = std::make_shared<Matrix3D>();
  // Element 11 is the w row of the z column, so w becomes 3 + 1 = 4; the result is not divided by
  // it.
  proj->raw()[11] = 1;  // w picks up z
  auto t = Matrix3DUtils::transformVector(proj, hom);
  EXPECT_EQ(t->w, 4);
  EXPECT_EQ(Matrix3DUtils::get_RAW_DATA_CONTAINER(), std::vector<double>(16, 0.0));
  // Two reads give two distinct matrices, so callers cannot overwrite each other's working values.
  EXPECT_NE(Matrix3DUtils::get_CALCULATION_MATRIX(), Matrix3DUtils::get_CALCULATION_MATRIX());
  EXPECT_EQ(q3d::core::math::MathConsts::RADIANS_TO_DEGREES, 57.29577951308232);
}

// The vector is a point: its own w never scales the translation, and one
// made of three numbers (w = 0) is moved all the same.
TEST(Matrix3DUtils, TransformVectorTakesTheInputAsAPoint) {
  auto mirror = Matrix3DUtils::reflection(std::make_shared<Plane3D>(0, 1, 0, -2));
  auto onFloor = Matrix3DUtils::transformVector(mirror, vec(3, 0, -1));
  EXPECT_NEAR(onFloor->x, 3, 1e-12);
  EXPECT_NEAR(onFloor->y, 4, 1e-12);  // mirrored in y = 2
  EXPECT_NEAR(onFloor->z, -1, 1e-12);
  EXPECT_NEAR(onFloor->w, 1, 1e-12);

  auto moved = std::make_shared<Matrix3D>();
  moved->appendTranslation(7, 0, 0);
  // If the input's w scaled the translation, w = 9 would give 1 + 7 · 9 = 64 instead of 8.
  for (double w : {0.0, 1.0, 9.0, -3.0}) {
    auto t = Matrix3DUtils::transformVector(moved, std::make_shared<Vector3D>(1, 0, 0, w));
    EXPECT_EQ(t->x, 8) << "w = " << w;
    EXPECT_EQ(t->w, 1) << "w = " << w;
  }
  // Into a given target, which is also returned.
  auto target = std::make_shared<Vector3D>(5, 5, 5, 5);
  EXPECT_EQ(Matrix3DUtils::transformVector(moved, std::make_shared<Vector3D>(0, 2, 0, 9), target), target);
  EXPECT_EQ(target->x, 7);
  EXPECT_EQ(target->y, 2);
  EXPECT_EQ(target->w, 1);
}

TEST(ArrayUtils, PrefillAndResizeBothListKinds) {
  using q3d::utils::ArrayUtils;
  std::vector<double> typed{1, 2, 3};
  // Prefill works in place and overwrites existing elements too, whereas reSize keeps them and
  // uses the value only for added slots.
  EXPECT_EQ(&ArrayUtils::Prefill(typed, 5, 0.0), &typed);
  EXPECT_EQ(typed, std::vector<double>(5, 0.0));
  typed = {1, 2, 3};
  ArrayUtils::reSize(typed, 5, 9.0);
  EXPECT_EQ(typed, (std::vector<double>{1, 2, 3, 9, 9}));
  ArrayUtils::reSize(typed, 2, 9.0);
  EXPECT_EQ(typed, (std::vector<double>{1, 2}));

  // By name, on a general list.
  auto list = rt::makeArray({rt::Dynamic(1), rt::Dynamic(2)});
  // The lookup is by position among the registered statics, so the name is asserted before the
  // call; reordering the registration stops the test there.
  const rt::Member* reSize = rt::ClassInfo::byName("q3d.utils.ArrayUtils")->statics()[1];
  ASSERT_EQ(reSize->name, "reSize");
  const std::vector<rt::Dynamic> args{list, rt::Dynamic(4), rt::Dynamic(7)};
  reSize->invoke(nullptr, args);
  // The arguments hold a reference to the same array, so the growth made inside the call is
  // visible through list.
  ASSERT_EQ(list.asArray()->items.size(), 4u);
  EXPECT_EQ(list.asArray()->items[3].asInt(), 7);
  EXPECT_EQ(list.asArray()->items[0].asInt(), 1);
}

}  // namespace
