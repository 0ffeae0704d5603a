/*
 * Computes with vectors over x, y and z, while w is read here just by project and by comparisons
 * that ask for all four components. Methods that yield a vector allocate a new one; the others
 * that change anything do so in place and leave w as it was. The static helpers are built from the
 * instance methods, so they ignore w as well.
 */
#include "nme/geom/Vector3D.h"

#include <algorithm>
#include <cmath>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Std.h"

namespace nme::geom {

double Vector3D::get_length() const { return std::sqrt(x * x + y * y + z * z); }

std::shared_ptr<Vector3D> Vector3D::add(const std::shared_ptr<Vector3D>& a) const {
  const Vector3D& v = rt::deref(a);
  return std::make_shared<Vector3D>(x + v.x, y + v.y, z + v.z);
}

std::shared_ptr<Vector3D> Vector3D::subtract(const std::shared_ptr<Vector3D>& a) const {
  const Vector3D& v = rt::deref(a);
  return std::make_shared<Vector3D>(x - v.x, y - v.y, z - v.z);
}

// The order of operands matters: the x axis crossed with the y axis gives (0, 0, 1), and swapping
// them gives (0, 0, -1). Parallel vectors give zero in x, y and z.
std::shared_ptr<Vector3D> Vector3D::crossProduct(const std::shared_ptr<Vector3D>& a) const {
  const Vector3D& v = rt::deref(a);
  return std::make_shared<Vector3D>(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x, 1);
}

double Vector3D::dotProduct(const std::shared_ptr<Vector3D>& a) const {
  const Vector3D& v = rt::deref(a);
  return x * v.x + y * v.y + z * v.z;
}

// The returned length is the one before scaling: (3, 0, 4) returns 5 and becomes (0.6, 0, 0.8).
double Vector3D::normalize() {
  double len = get_length();
  if (len != 0) {
    x /= len;
    y /= len;
    z /= len;
  }
  return len;
}

void Vector3D::scaleBy(double s) {
  x *= s;
  y *= s;
  z *= s;
}

void Vector3D::negate() {
  x = -x;
  y = -y;
  z = -z;
}

void Vector3D::incrementBy(const std::shared_ptr<Vector3D>& a) {
  // The argument may be this same vector: each component is read just for its own sum, so the
  // vector doubles.
  const Vector3D& v = rt::deref(a);
  x += v.x;
  y += v.y;
  z += v.z;
}

void Vector3D::decrementBy(const std::shared_ptr<Vector3D>& a) {
  const Vector3D& v = rt::deref(a);
  x -= v.x;
  y -= v.y;
  z -= v.z;
}

// Leaves w alone, unlike clone and assignment, which carry it over.
void Vector3D::copyFrom(const std::shared_ptr<Vector3D>& a) {
  const Vector3D& v = rt::deref(a);
  x = v.x;
  y = v.y;
  z = v.z;
}

bool Vector3D::equals(const std::shared_ptr<Vector3D>& a, bool allFour) const {
  return a && a->x == x && a->y == y && a->z == z && (!allFour || a->w == w);
}

bool Vector3D::nearEquals(const std::shared_ptr<Vector3D>& a, double tolerance, bool allFour) const {
  if (!a) return false;
  // The comparison is strict: a difference equal to the tolerance fails, and a tolerance of 0
  // rejects even identical vectors.
  return std::abs(a->x - x) < tolerance && std::abs(a->y - y) < tolerance && std::abs(a->z - z) < tolerance &&
         (!allFour || std::abs(a->w - w) < tolerance);
}

// Turns (2, 4, 6) with w 2 into (1, 2, 3). As w stays 2, a second call would divide again.
void Vector3D::project() {
  x /= w;
  y /= w;
  z /= w;
}

std::string Vector3D::toString() const {
  using rt::Std;
  return "Vector3D(" + Std::floatToString(x) + ", " + Std::floatToString(y) + ", " + Std::floatToString(z) + ")";
}

double Vector3D::angleBetween(const std::shared_ptr<Vector3D>& a, const std::shared_ptr<Vector3D>& b) {
  double la = rt::deref(a).get_length(), lb = rt::deref(b).get_length();
  // A zero vector has no direction, and going on would divide by zero.
  if (la == 0 || lb == 0) return 0;
  // Rounding can push the cosine of nearly parallel vectors slightly past 1, where acos gives NaN,
  // hence the clamp. The result is in radians, from 0 to pi.
  return std::acos(std::clamp(a->dotProduct(b) / (la * lb), -1.0, 1.0));
}

double Vector3D::distance(const std::shared_ptr<Vector3D>& a, const std::shared_ptr<Vector3D>& b) {
  return rt::deref(a).subtract(b)->get_length();
}

QN_REGISTER_CLASS(Vector3D, "nme.geom.Vector3D", rt::Object) {
  c.ctor<double, double, double, double>();
  c.field("x", &Vector3D::x);
  c.field("y", &Vector3D::y);
  c.field("z", &Vector3D::z);
  c.field("w", &Vector3D::w);
  c.prop("length", &Vector3D::get_length);
  c.prop("lengthSquared", &Vector3D::get_lengthSquared);
  c.method("add", &Vector3D::add);
  c.method("subtract", &Vector3D::subtract);
  c.method("crossProduct", &Vector3D::crossProduct);
  c.method("dotProduct", &Vector3D::dotProduct);
  c.method("normalize", &Vector3D::normalize);
  c.method("scaleBy", &Vector3D::scaleBy);
  c.method("negate", &Vector3D::negate);
  c.method("incrementBy", &Vector3D::incrementBy);
  c.method("decrementBy", &Vector3D::decrementBy);
  c.method("clone", &Vector3D::clone);
  c.method("copyFrom", &Vector3D::copyFrom);
  c.method("setTo", &Vector3D::setTo);
  c.method("equals", &Vector3D::equals);
  c.method("nearEquals", &Vector3D::nearEquals);
  c.method("project", &Vector3D::project);
  c.method("toString", &Vector3D::toString);
  c.staticMethod("angleBetween", &Vector3D::angleBetween);
  c.staticMethod("distance", &Vector3D::distance);
  // Each read of an axis builds a new vector, so changing one does not alter what later reads
  // return.
  c.staticProp("X_AXIS", &Vector3D::get_X_AXIS);
  c.staticProp("Y_AXIS", &Vector3D::get_Y_AXIS);
  c.staticProp("Z_AXIS", &Vector3D::get_Z_AXIS);
}

}  // namespace nme::geom
