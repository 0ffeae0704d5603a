/*
 * Stores a plane as a normal (a, b, c) and an offset d, and measures signed distances from it,
 * positive on the side the normal points to. Both distance and classifyPoint go through
 * alignedDistance, which uses the cached alignment to skip products with zero coefficients. The
 * builders refresh that cache at once, and get_alignment catches direct writes to the fields.
 * Results are true lengths only for a unit normal, so normalize comes first where that matters.
 */
#include "q3d/core/math/Plane3D.h"

#include <cmath>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/NumberText.h"

namespace q3d::core::math {

using nme::geom::Vector3D;

Plane3D::Plane3D(double a, double b, double c, double d) : a(a), b(b), c(c), d(d) { updateAlignment(); }

void Plane3D::updateAlignment() {
  _alignedA = a;
  _alignedB = b;
  _alignedC = c;
  // The constant names the plane, not the normal: (0, 0, 1) is XY. A zero normal also passes this
  // first test. The comparisons are exact, so a tiny x component already gives ALIGN_ANY.
  if (a == 0 && b == 0) _alignment = ALIGN_XY_AXIS;
  else if (b == 0 && c == 0) _alignment = ALIGN_YZ_AXIS;
  else if (a == 0 && c == 0) _alignment = ALIGN_XZ_AXIS;
  else _alignment = ALIGN_ANY;
}

int Plane3D::get_alignment() {
  // Identity comparison of the bits, so that a NaN coefficient that stays
  // NaN does not count as a change.
  auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  // A change of d needs no check, since alignment depends on the normal alone.
  if (!same(a, _alignedA) || !same(b, _alignedB) || !same(c, _alignedC)) updateAlignment();
  return _alignment;
}

void Plane3D::fromPoints(const nme::geom::Vector3DPtr& p0, const nme::geom::Vector3DPtr& p1,
                         const nme::geom::Vector3DPtr& p2) {
  const Vector3D &q0 = rt::deref(p0), &q1 = rt::deref(p1), &q2 = rt::deref(p2);
  const double ux = q1.x - q0.x, uy = q1.y - q0.y, uz = q1.z - q0.z;
  const double vx = q2.x - q0.x, vy = q2.y - q0.y, vz = q2.z - q0.z;
  // The cross product of the two edges, not normalised; points on one line give a zero normal. (0,
  // 0, 2), (1, 0, 2), (0, 1, 2) give c = 1 and d = 2, and swapping the last two flips both signs.
  a = uy * vz - uz * vy;
  b = uz * vx - ux * vz;
  c = ux * vy - uy * vx;
  d = a * q0.x + b * q0.y + c * q0.z;
  updateAlignment();
}

void Plane3D::fromNormalAndPoint(const nme::geom::Vector3DPtr& normal, const nme::geom::Vector3DPtr& point) {
  const Vector3D &n = rt::deref(normal), &p = rt::deref(point);
  a = n.x;
  b = n.y;
  c = n.z;
  d = a * p.x + b * p.y + c * p.z;
  updateAlignment();
}

std::shared_ptr<Plane3D> Plane3D::normalize() {
  // d is scaled along with the normal so that the plane stays in place: (0, 0, 2) with d = 6
  // becomes (0, 0, 1) with d = 3. A zero normal makes k infinite and the coefficients NaN.
  const double k = 1 / std::sqrt(a * a + b * b + c * c);
  a *= k;
  b *= k;
  c *= k;
  d *= k;
  updateAlignment();
  // Returns this same plane for chaining, not a copy; it must be owned by a shared_ptr.
  return std::static_pointer_cast<Plane3D>(shared_from_this());
}

double Plane3D::alignedDistance(const Vector3D& p) {
  switch (get_alignment()) {
    case ALIGN_YZ_AXIS:
      return a * p.x - d;
    case ALIGN_XZ_AXIS:
      return b * p.y - d;
    case ALIGN_XY_AXIS:
      return c * p.z - d;
    default:
      return a * p.x + b * p.y + c * p.z - d;
  }
}

double Plane3D::distance(const nme::geom::Vector3DPtr& p) { return alignedDistance(rt::deref(p)); }

int Plane3D::classifyPoint(const nme::geom::Vector3DPtr& p, double epsilon) {
  const Vector3D& q = rt::deref(p);
  // With a NaN offset both comparisons below would be false and the answer INTERSECT; this makes
  // it FRONT.
  if (std::isnan(d)) return PlaneClassification::FRONT;
  const double s = alignedDistance(q);
  // The band includes its edges. For the plane z = 2 and epsilon 0.01, a point at z = 2.005 is
  // INTERSECT and one at 1.9 is BACK.
  if (s < -epsilon) return PlaneClassification::BACK;
  if (s > epsilon) return PlaneClassification::FRONT;
  return PlaneClassification::INTERSECT;
}

std::string Plane3D::toString() const {
  using rt::NumberText;
  return "Plane3D [a:" + NumberText::floatToString(a) + ", b:" + NumberText::floatToString(b) +
         ", c:" + NumberText::floatToString(c) + ", d:" + NumberText::floatToString(d) + "].";
}

QN_REGISTER_CLASS(PlaneClassification, "q3d.core.math.PlaneClassification", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticField("BACK", &PlaneClassification::BACK);
  c.staticField("FRONT", &PlaneClassification::FRONT);
  c.staticField("IN", &PlaneClassification::IN);
  c.staticField("OUT", &PlaneClassification::OUT);
  c.staticField("INTERSECT", &PlaneClassification::INTERSECT);
}

QN_REGISTER_CLASS(Plane3D, "q3d.core.math.Plane3D", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<double, double, double, double>(rt::declared, rt::declared, rt::declared, rt::declared);
  c.field("a", &Plane3D::a);
  c.field("b", &Plane3D::b);
  c.field("c", &Plane3D::c);
  c.field("d", &Plane3D::d);
  c.staticField("ALIGN_ANY", &Plane3D::ALIGN_ANY);
  c.staticField("ALIGN_XY_AXIS", &Plane3D::ALIGN_XY_AXIS);
  c.staticField("ALIGN_YZ_AXIS", &Plane3D::ALIGN_YZ_AXIS);
  c.staticField("ALIGN_XZ_AXIS", &Plane3D::ALIGN_XZ_AXIS);
  c.method("fromPoints", &Plane3D::fromPoints);
  c.method("fromNormalAndPoint", &Plane3D::fromNormalAndPoint);
  c.method("normalize", &Plane3D::normalize);
  c.method("distance", &Plane3D::distance);
  c.method("classifyPoint", &Plane3D::classifyPoint);
  c.method("toString", &Plane3D::toString);
  // Read through the getter, so the value is current even after a, b or c was set through the
  // fields above.
  c.prop("_alignment", &Plane3D::get_alignment);
}

}  // namespace q3d::core::math
