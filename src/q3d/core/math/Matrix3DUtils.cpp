/*
 * Builds, compares and applies 4 × 4 matrices kept as 16 numbers, column after column: the element
 * at a row and column is at row + 4 · column, which puts the translation at 12 to 14. Functions
 * with an optional target write into it and return it, or make a new object when it is null. No
 * state is kept between calls.
 */
#include "q3d/core/math/Matrix3DUtils.h"

#include "q3d/core/math/Plane3D.h"
#include "q3d/core/math/Quaternion.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::math {

using nme::geom::Vector3D;

namespace {

// A vector passed in is overwritten and returned, so the result is then the caller's own object.
Matrix3DUtils::Vector3DPtr axis(const Matrix3DUtils::Matrix3DPtr& m, int column, Matrix3DUtils::Vector3DPtr v) {
  if (!v) v = std::make_shared<Vector3D>();
  rt::deref(m).copyColumnTo(column, v);
  v->normalize();
  return v;
}

}  // namespace

namespace {

Matrix3DUtils::Matrix3DPtr fill(const std::vector<double>& raw, const Matrix3DUtils::Matrix3DPtr& target) {
  if (!target) return std::make_shared<nme::geom::Matrix3D>(raw);
  target->copyRawDataFrom(raw);
  return target;
}

}  // namespace

Matrix3DUtils::Matrix3DPtr Matrix3DUtils::quaternion2matrix(const std::shared_ptr<Quaternion>& quaternion,
                                                            const Matrix3DPtr& target) {
  const Quaternion& q = rt::deref(quaternion);
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  // Each group of four is a column. A quarter turn about z has z = w = √½, so the first column is
  // (1 − 1, 2 · ½, 0) = (0, 1, 0): the x axis turns onto y.
  return fill({1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, 2 * (x * y - z * w),
               1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, 2 * (x * z + y * w), 2 * (y * z - x * w),
               1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1},
              target);
}

Matrix3DUtils::Matrix3DPtr Matrix3DUtils::reflection(const std::shared_ptr<Plane3D>& plane, const Matrix3DPtr& target) {
  const Plane3D& p = rt::deref(plane);
  const double a = p.a, b = p.b, c = p.c, d = p.d;
  // For the plane x = 3, kept as a = 1 and d = −3, x becomes −x + 6, so a point at 5 lands at 1. A
  // normal that is not of unit length would scale as well as mirror.
  return fill({1 - 2 * a * a, -2 * a * b, -2 * a * c, 0, -2 * a * b, 1 - 2 * b * b, -2 * b * c, 0, -2 * a * c,
               -2 * b * c, 1 - 2 * c * c, 0, -2 * a * d, -2 * b * d, -2 * c * d, 1},
              target);
}

Matrix3DUtils::Vector3DPtr Matrix3DUtils::getForward(const Matrix3DPtr& m, const Vector3DPtr& v) { return axis(m, 2, v); }
Matrix3DUtils::Vector3DPtr Matrix3DUtils::getUp(const Matrix3DPtr& m, const Vector3DPtr& v) { return axis(m, 1, v); }
Matrix3DUtils::Vector3DPtr Matrix3DUtils::getRight(const Matrix3DPtr& m, const Vector3DPtr& v) { return axis(m, 0, v); }

bool Matrix3DUtils::compare(const Matrix3DPtr& m1, const Matrix3DPtr& m2) {
  const auto& a = rt::deref(m1).raw();
  const auto& b = rt::deref(m2).raw();
  for (std::size_t i = 0; i < 16; ++i) {
    // Elements beyond the end of a shorter array count as 0.
    double x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (!(x == y)) return false;
  }
  return true;
}

void Matrix3DUtils::lookAt(const Matrix3DPtr& m, const Vector3DPtr& pos, const Vector3DPtr& dir, const Vector3DPtr& up) {
  // The side axis comes from dir and up, then the true up from side and dir, so up need not be at
  // right angles to dir. It must not be parallel to it, as the cross product is then zero and
  // leaves no side axis.
  auto x = rt::deref(dir).crossProduct(up);
  x->normalize();
  auto y = x->crossProduct(dir);
  y->normalize();
  // Cloned so that normalising leaves the caller's dir unchanged.
  auto z = dir->clone();
  z->normalize();
  // The axes fill the rows, and the negated dot products bring pos to the origin. With pos (0, 0,
  // 5), dir (0, 0, −1) and up (0, 1, 0) the rotation is the identity and the translation (0, 0,
  // −5), so the world origin lies 5 units ahead on −z.
  std::vector<double> raw{x->x, y->x, -z->x, 0, x->y, y->y, -z->y, 0, x->z, y->z, -z->z, 0,
                          -x->dotProduct(pos), -y->dotProduct(pos), z->dotProduct(pos), 1};
  rt::deref(m).copyRawDataFrom(raw);
}

Matrix3DUtils::Vector3DPtr Matrix3DUtils::transformVector(const Matrix3DPtr& m, const Vector3DPtr& v,
                                                          const Vector3DPtr& target) {
  const auto& r = rt::deref(m).raw();
  const Vector3D& p = rt::deref(v);
  // A point: whatever w the vector carries (0 for one made of three
  // numbers), the translation applies once.
  const double x = p.x, y = p.y, z = p.z;
  auto out = target ? target : std::make_shared<Vector3D>();
  // The inputs were copied above, so target may be the same vector as v.
  out->x = x * r[0] + y * r[4] + z * r[8] + r[12];
  out->y = x * r[1] + y * r[5] + z * r[9] + r[13];
  out->z = x * r[2] + y * r[6] + z * r[10] + r[14];
  out->w = x * r[3] + y * r[7] + z * r[11] + r[15];
  return out;
}

void Matrix3DUtils::multiplyRaw(const double* a, const double* b, double* c) {
  for (int col = 0; col < 4; ++col) {
    const double b0 = b[4 * col], b1 = b[4 * col + 1], b2 = b[4 * col + 2], b3 = b[4 * col + 3];
    // Each column of c needs the whole of a, so writing into a would spoil it from the second
    // column on.
    for (int row = 0; row < 4; ++row) c[4 * col + row] = a[row] * b0 + a[4 + row] * b1 + a[8 + row] * b2 + a[12 + row] * b3;
  }
}

QN_REGISTER_CLASS(Matrix3DUtils, "q3d.core.math.Matrix3DUtils", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticProp("RAW_DATA_CONTAINER", &Matrix3DUtils::get_RAW_DATA_CONTAINER);
  c.staticProp("CALCULATION_MATRIX", &Matrix3DUtils::get_CALCULATION_MATRIX);
  c.staticProp("CALCULATION_VECTOR3D", &Matrix3DUtils::get_CALCULATION_VECTOR3D);
  c.staticMethod("quaternion2matrix", &Matrix3DUtils::quaternion2matrix);
  c.staticMethod("reflection", &Matrix3DUtils::reflection);
  c.staticMethod("getForward", &Matrix3DUtils::getForward);
  c.staticMethod("getUp", &Matrix3DUtils::getUp);
  c.staticMethod("getRight", &Matrix3DUtils::getRight);
  c.staticMethod("compare", &Matrix3DUtils::compare);
  c.staticMethod("lookAt", &Matrix3DUtils::lookAt);
  c.staticMethod("transformVector", &Matrix3DUtils::transformVector);
}

}  // namespace q3d::core::math
