/*
 * Does the arithmetic of a mutable 2D point and registers it for use by name. The operations that
 * yield a point build a new one and leave their operands alone, while copyFrom and normalize
 * change the point they are called on. Length is worked out from x and y at each call, so writing
 * a field directly leaves nothing stale.
 */
#include "nme/geom/Point.h"

#include <cmath>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Std.h"

namespace nme::geom {

double Point::get_length() const { return std::sqrt(x * x + y * y); }

std::shared_ptr<Point> Point::add(const std::shared_ptr<Point>& v) const {
  const Point& p = rt::deref(v);
  return std::make_shared<Point>(x + p.x, y + p.y);
}

std::shared_ptr<Point> Point::subtract(const std::shared_ptr<Point>& v) const {
  const Point& p = rt::deref(v);
  return std::make_shared<Point>(x - p.x, y - p.y);
}

void Point::copyFrom(const std::shared_ptr<Point>& p) {
  x = rt::deref(p).x;
  y = p->y;
}

// Null compares unequal. The test is exact, with no tolerance for rounding.
bool Point::equals(const std::shared_ptr<Point>& p) const { return p && p->x == x && p->y == y; }

// Keeps the direction and makes the length equal to thickness: (3, 4) with 10 becomes (6, 8). A
// negative thickness reverses the direction.
void Point::normalize(double thickness) {
  double len = get_length();
  // A zero-length point has no direction, and dividing by 0 would turn both coordinates into NaN.
  if (len == 0) return;
  x = x / len * thickness;
  y = y / len * thickness;
}

std::string Point::toString() const {
  return "(x=" + rt::Std::floatToString(x) + ", y=" + rt::Std::floatToString(y) + ")";
}

double Point::distance(const std::shared_ptr<Point>& a, const std::shared_ptr<Point>& b) {
  const Point& pa = rt::deref(a);
  const Point& pb = rt::deref(b);
  double dx = pa.x - pb.x, dy = pa.y - pb.y;
  return std::sqrt(dx * dx + dy * dy);
}

// f = 1 gives a, f = 0 gives b.
std::shared_ptr<Point> Point::interpolate(const std::shared_ptr<Point>& a, const std::shared_ptr<Point>& b, double f) {
  const Point& p = rt::deref(a);
  const Point& q = rt::deref(b);
  // f is not clamped, so it can run past either end: from x 10 in a and 0 in b, f = 2 gives 20.
  return std::make_shared<Point>(q.x + f * (p.x - q.x), q.y + f * (p.y - q.y));
}

// The angle is in radians, measured from the x axis towards y.
std::shared_ptr<Point> Point::polar(double len, double angle) {
  return std::make_shared<Point>(len * std::cos(angle), len * std::sin(angle));
}

QN_REGISTER_CLASS(Point, "nme.geom.Point", rt::Object) {
  c.ctor<double, double>();
  c.field("x", &Point::x);
  c.field("y", &Point::y);
  c.prop("length", &Point::get_length);
  c.method("add", &Point::add);
  c.method("subtract", &Point::subtract);
  c.method("clone", &Point::clone);
  c.method("copyFrom", &Point::copyFrom);
  c.method("equals", &Point::equals);
  c.method("normalize", &Point::normalize);
  c.method("offset", &Point::offset);
  c.method("setTo", &Point::setTo);
  c.method("toString", &Point::toString);
  c.staticMethod("distance", &Point::distance);
  c.staticMethod("interpolate", &Point::interpolate);
  c.staticMethod("polar", &Point::polar);
}

}  // namespace nme::geom
