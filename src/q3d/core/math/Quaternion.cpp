/*
 * Builds rotations from an axis, Euler angles or a matrix, combines and interpolates them, and
 * turns them into matrices, angles or rotated points. In a product the right-hand rotation acts
 * first, so multiply(a, b) turns by b and then by a. The matrix and point conversions do not
 * divide by the length, so they give a pure rotation only for a unit quaternion. slerp and lerp
 * share blend for the straight-line case.
 */
#include "q3d/core/math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/NumberText.h"

namespace q3d::core::math {

using nme::geom::Matrix3D;
using nme::geom::Vector3D;

double Quaternion::get_magnitude() const { return std::sqrt(w * w + x * x + y * y + z * z); }

void Quaternion::multiply(const Ptr& qa, const Ptr& qb) {
  const Quaternion &a = rt::deref(qa), &b = rt::deref(qb);
  // All eight inputs are copied before the first write, because the receiver may itself be qa or
  // qb.
  const double w1 = a.w, x1 = a.x, y1 = a.y, z1 = a.z, w2 = b.w, x2 = b.x, y2 = b.y, z2 = b.z;
  w = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
  x = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
  y = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
  z = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
}

Quaternion::Ptr Quaternion::multiplyVector(const Vector3DPtr& vector, const Ptr& target) const {
  const Vector3D& v = rt::deref(vector);
  auto t = target ? target : std::make_shared<Quaternion>();
  // Copied first, since target may be this very quaternion: writing t->w would otherwise change
  // the w that the next lines need.
  const double vx = v.x, vy = v.y, vz = v.z, qx = x, qy = y, qz = z, qw = w;
  t->w = -qx * vx - qy * vy - qz * vz;
  t->x = qw * vx + qy * vz - qz * vy;
  t->y = qw * vy - qx * vz + qz * vx;
  t->z = qw * vz + qx * vy - qy * vx;
  return t;
}

// Half the angle goes in because rotatePoint applies the quaternion on both sides. Axis (0, 0, 1)
// with a quarter turn gives (0, 0, 0.7071, 0.7071). The axis must be of unit length for the angle
// to hold: a longer one shifts the balance between x, y, z and w, which normalize does not undo.
void Quaternion::fromAxisAngle(const Vector3DPtr& axis, double angle) {
  const Vector3D& a = rt::deref(axis);
  const double s = std::sin(angle / 2), c = std::cos(angle / 2);
  x = a.x * s;
  y = a.y * s;
  z = a.z * s;
  w = c;
  normalize();
}

void Quaternion::blend(const Quaternion& a, double x2, double y2, double z2, double w2, double t) {
  w = a.w + t * (w2 - a.w);
  x = a.x + t * (x2 - a.x);
  y = a.y + t * (y2 - a.y);
  z = a.z + t * (z2 - a.z);
  // For unit inputs with a dot product of 0 or more and t in 0..1, the squared length here is at
  // least 0.5, so the division is well defined.
  const double len = 1 / std::sqrt(w * w + x * x + y * y + z * z);
  w *= len;
  x *= len;
  y *= len;
  z *= len;
}

void Quaternion::slerp(const Ptr& qa, const Ptr& qb, double t) {
  const Quaternion a = rt::deref(qa);
  const Quaternion& b = rt::deref(qb);
  double w2 = b.w, x2 = b.x, y2 = b.y, z2 = b.z;
  double dot = a.w * w2 + a.x * x2 + a.y * y2 + a.z * z2;
  // A quaternion and its negative stand for the same rotation; negating the end takes the shorter
  // way round.
  if (dot < 0) {
    dot = -dot;
    w2 = -w2;
    x2 = -x2;
    y2 = -y2;
    z2 = -z2;
  }
  // The weights follow the arc: dot 0 and t 0.5 make both 0.7071. Near dot 1, sin(angle)
  // approaches zero and the division by it breaks down, so the linear blend takes over.
  if (dot < 0.95) {
    const double angle = std::acos(dot), s = 1 / std::sin(angle);
    const double k1 = std::sin(angle * (1 - t)) * s, k2 = std::sin(angle * t) * s;
    w = a.w * k1 + w2 * k2;
    x = a.x * k1 + x2 * k2;
    y = a.y * k1 + y2 * k2;
    z = a.z * k1 + z2 * k2;
  } else {
    blend(a, x2, y2, z2, w2, t);
  }
}

void Quaternion::lerp(const Ptr& qa, const Ptr& qb, double t) {
  const Quaternion a = rt::deref(qa);
  const Quaternion& b = rt::deref(qb);
  const double dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  // A zero dot product counts as positive; a sign of 0 would wipe out the end quaternion.
  const double sign = dot < 0 ? -1 : 1;
  blend(a, sign * b.x, sign * b.y, sign * b.z, sign * b.w, t);
}

void Quaternion::fromEulerAngles(double ax, double ay, double az) {
  const double sX = std::sin(ax / 2), cX = std::cos(ax / 2), sY = std::sin(ay / 2), cY = std::cos(ay / 2),
               sZ = std::sin(az / 2), cZ = std::cos(az / 2);
  // The product of the z, y and x turns in that order, so x acts first; toEulerAngles undoes the
  // same order.
  w = cX * cY * cZ + sX * sY * sZ;
  x = sX * cY * cZ - cX * sY * sZ;
  y = cX * sY * cZ + sX * cY * sZ;
  z = cX * cY * sZ - sX * sY * cZ;
}

Quaternion::Vector3DPtr Quaternion::toEulerAngles(const Vector3DPtr& target) const {
  auto t = target ? target : std::make_shared<Vector3D>();
  t->x = std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y));
  // Rounding can push the sine just past ±1 at a quarter turn.
  t->y = std::asin(std::clamp(2 * (w * y - z * x), -1.0, 1.0));
  t->z = std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z));
  return t;
}

// val is the length of the result: (0, 0, 3, 4) with val 1 has k = 0.2 and becomes (0, 0, 0.6,
// 0.8). The present length must not be zero.
void Quaternion::normalize(double val) {
  const double k = val / std::sqrt(x * x + y * y + z * z + w * w);
  x *= k;
  y *= k;
  z *= k;
  w *= k;
}

std::string Quaternion::toString() const {
  using rt::NumberText;
  return "{x:" + NumberText::floatToString(x) + " y:" + NumberText::floatToString(y) +
         " z:" + NumberText::floatToString(z) + " w:" + NumberText::floatToString(w) + "}";
}

Quaternion::Matrix3DPtr Quaternion::toMatrix3D(const Matrix3DPtr& target) const {
  const double xy2 = 2 * x * y, xz2 = 2 * x * z, xw2 = 2 * x * w, yz2 = 2 * y * z, yw2 = 2 * y * w, zw2 = 2 * z * w;
  const double xx = x * x, yy = y * y, zz = z * z, ww = w * w;
  // Listed column by column: a quarter turn about z has zw2 = 1, which puts 1 at index 1 and -1 at
  // index 4. toRawData lists the same matrix row by row, so the two layouts are not
  // interchangeable.
  std::vector<double> raw{ww + xx - yy - zz, xy2 + zw2, xz2 - yw2, 0, xy2 - zw2, ww - xx + yy - zz, yz2 + xw2, 0,
                          xz2 + yw2, yz2 - xw2, ww - xx - yy + zz, 0, 0, 0, 0, 1};
  if (target) {
    target->copyRawDataFrom(raw);
    return target;
  }
  return std::make_shared<Matrix3D>(raw);
}

void Quaternion::fromMatrix(const Matrix3DPtr& matrix) {
  const auto parts = rt::deref(matrix).decompose(2);
  x = parts[1]->x;
  y = parts[1]->y;
  z = parts[1]->z;
  w = parts[1]->w;
}

void Quaternion::toRawData(std::vector<double>& target, bool exclude4thRow) const {
  const double xy2 = 2 * x * y, xz2 = 2 * x * z, xw2 = 2 * x * w, yz2 = 2 * y * z, yw2 = 2 * y * w, zw2 = 2 * z * w;
  const double xx = x * x, yy = y * y, zz = z * z, ww = w * w;
  const double rows[12] = {ww + xx - yy - zz, xy2 - zw2, xz2 + yw2, 0, xy2 + zw2, ww - xx + yy - zz,
                           yz2 - xw2,         0,         xz2 - yw2, yz2 + xw2, ww - xx - yy + zz, 0};
  const std::size_t n = exclude4thRow ? 12 : 16;
  // The list only grows; entries past the 12 or 16 written keep their values.
  if (target.size() < n) target.resize(n, 0.0);
  std::copy(rows, rows + 12, target.begin());
  if (!exclude4thRow) {
    target[12] = target[13] = target[14] = 0;
    target[15] = 1;
  }
}

Quaternion::Vector3DPtr Quaternion::rotatePoint(const Vector3DPtr& vector, const Vector3DPtr& target) const {
  const Vector3D& v = rt::deref(vector);
  const double vx = v.x, vy = v.y, vz = v.z;
  // This quaternion times (v, 0); the lines below multiply by the conjugate. p is complete before
  // target is written, so target may be vector itself. A quarter turn about z takes (1, 0, 0)
  // through px = py = 0.7071 to (0, 1, 0).
  const double pw = -(x * vx + y * vy + z * vz), px = w * vx + y * vz - z * vy, py = w * vy + z * vx - x * vz,
               pz = w * vz + x * vy - y * vx;
  auto t = target ? target : std::make_shared<Vector3D>();
  t->x = -pw * x + px * w - py * z + pz * y;
  t->y = -pw * y + px * z + py * w - pz * x;
  t->z = -pw * z - px * y + py * x + pz * w;
  return t;
}

void Quaternion::copyFrom(const Ptr& q) {
  const Quaternion& o = rt::deref(q);
  x = o.x;
  y = o.y;
  z = o.z;
  w = o.w;
}

QN_REGISTER_CLASS(Quaternion, "q3d.core.math.Quaternion", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<double, double, double, double>(rt::declared, rt::declared, rt::declared, rt::declared);
  c.field("x", &Quaternion::x);
  c.field("y", &Quaternion::y);
  c.field("z", &Quaternion::z);
  c.field("w", &Quaternion::w);
  c.prop("magnitude", &Quaternion::get_magnitude);
  c.method("multiply", &Quaternion::multiply);
  c.method("multiplyVector", &Quaternion::multiplyVector);
  c.method("fromAxisAngle", &Quaternion::fromAxisAngle);
  c.method("slerp", &Quaternion::slerp);
  c.method("lerp", &Quaternion::lerp);
  c.method("fromEulerAngles", &Quaternion::fromEulerAngles);
  c.method("toEulerAngles", &Quaternion::toEulerAngles);
  c.method("normalize", &Quaternion::normalize);
  c.method("toString", &Quaternion::toString);
  c.method("toMatrix3D", &Quaternion::toMatrix3D);
  c.method("fromMatrix", &Quaternion::fromMatrix);
  c.methodFn("toRawData", 2, [](rt::Object* o, rt::DynamicArgs args) -> rt::Dynamic {
    // Lists from scripts are shared arrays: fill the caller's own.
    rt::Array* list = args.size() > 0 ? args[0].asArray() : nullptr;
    if (!list) rt::throwNullReference();
    std::vector<double> values;
    // The whole list is copied in and written back, so entries that toRawData leaves alone come
    // back with their numbers.
    for (const auto& v : list->items) values.push_back(v.asFloat());
    static_cast<Quaternion*>(o)->toRawData(values, args.size() > 1 && args[1].asBool());
    for (std::size_t i = 0; i < values.size(); ++i) list->set(i, rt::Dynamic(values[i]));
    return rt::Dynamic();
  });
  c.fills({0});
  c.method("clone", &Quaternion::clone);
  c.method("rotatePoint", &Quaternion::rotatePoint);
  c.method("copyFrom", &Quaternion::copyFrom);
}

}  // namespace q3d::core::math
