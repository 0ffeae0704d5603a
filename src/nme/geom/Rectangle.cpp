/*
 * Edits, tests and combines rectangles held as a corner and a size. The right and bottom edges are
 * derived as x + width and y + height, so the edge setters work by adjusting the size. The
 * shared-pointer forms of intersection, intersects and union pass the work to intersectionWith and
 * unionWith, which also fix how empty rectangles are treated. Sizes are not clamped, so an edit
 * may leave a negative one, which counts as empty.
 */
#include "nme/geom/Rectangle.h"

#include <algorithm>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Std.h"

namespace nme::geom {

// Moves the left edge and holds the right one: x 10 and width 20, set to 15, give x 15 and width
// 15, with the right edge still at 30.
double Rectangle::set_left(double v) {
  // The width comes first because it needs the old x.
  width -= v - x;
  x = v;
  return v;
}
double Rectangle::set_right(double v) {
  width = v - x;
  return v;
}
double Rectangle::set_top(double v) {
  height -= v - y;
  y = v;
  return v;
}
double Rectangle::set_bottom(double v) {
  height = v - y;
  return v;
}
PointPtr Rectangle::get_topLeft() const { return std::make_shared<Point>(x, y); }
// Using the edge setters keeps the bottom-right corner in place, so the size changes along with
// the position.
PointPtr Rectangle::set_topLeft(const PointPtr& p) {
  set_left(rt::deref(p).x);
  set_top(p->y);
  return p;
}
PointPtr Rectangle::get_bottomRight() const { return std::make_shared<Point>(x + width, y + height); }
PointPtr Rectangle::set_bottomRight(const PointPtr& p) {
  width = rt::deref(p).x - x;
  height = p->y - y;
  return p;
}
PointPtr Rectangle::get_size() const { return std::make_shared<Point>(width, height); }
PointPtr Rectangle::set_size(const PointPtr& p) {
  width = rt::deref(p).x;
  height = p->y;
  return p;
}

// The left and top edges are inside, the right and bottom ones outside, so rectangles side by side
// do not both claim a point on their shared edge. With x 0 and width 10, 0 is inside and 10 is
// not.
bool Rectangle::contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
bool Rectangle::containsPoint(const PointPtr& p) const {
  const Point& q = rt::deref(p);
  return contains(q.x, q.y);
}
bool Rectangle::containsRect(const std::shared_ptr<Rectangle>& r) const {
  const Rectangle& o = rt::deref(r);
  // An empty rectangle could otherwise pass the edge tests below just by its position.
  if (o.isEmpty()) return false;
  // Edges may coincide, so a non-empty rectangle contains its own equal.
  return o.x >= x && o.y >= y && o.x + o.width <= x + width && o.y + o.height <= y + height;
}
void Rectangle::copyFrom(const std::shared_ptr<Rectangle>& r) {
  const Rectangle& o = rt::deref(r);
  setTo(o.x, o.y, o.width, o.height);
}
bool Rectangle::equals(const std::shared_ptr<Rectangle>& r) const {
  return r && r->x == x && r->y == y && r->width == width && r->height == height;
}
// Grows both sides about a fixed centre: x 10 and width 20 with dx 5 become x 5 and width 30.
// Negative amounts shrink it, and can take the size below zero.
void Rectangle::inflate(double dx, double dy) {
  x -= dx;
  width += 2 * dx;
  y -= dy;
  height += 2 * dy;
}
void Rectangle::inflatePoint(const PointPtr& p) {
  const Point& q = rt::deref(p);
  inflate(q.x, q.y);
}
void Rectangle::offsetPoint(const PointPtr& p) {
  const Point& q = rt::deref(p);
  offset(q.x, q.y);
}

Rectangle Rectangle::intersectionWith(const Rectangle& r) const {
  double l = std::max(x, r.x), t = std::max(y, r.y);
  double rr = std::min(x + width, r.x + r.width), b = std::min(y + height, r.y + r.height);
  // Rectangles that are apart or merely touch give the all-zero rectangle instead of one with a
  // negative or zero extent at some position.
  if (rr <= l || b <= t) return Rectangle();
  return Rectangle(l, t, rr - l, b - t);
}

// Gives the smallest rectangle around both, including any gap: spans 0 to 10 and 20 to 30 give 0
// to 30.
Rectangle Rectangle::unionWith(const Rectangle& r) const {
  // The position of an empty side would stretch the result, so it is left out. When both are
  // empty, r comes back as it is.
  if (isEmpty()) return r;
  if (r.isEmpty()) return *this;
  double l = std::min(x, r.x), t = std::min(y, r.y);
  double rr = std::max(x + width, r.x + r.width), b = std::max(y + height, r.y + r.height);
  return Rectangle(l, t, rr - l, b - t);
}

std::shared_ptr<Rectangle> Rectangle::intersection(const std::shared_ptr<Rectangle>& r) const {
  return std::make_shared<Rectangle>(intersectionWith(rt::deref(r)));
}
bool Rectangle::intersects(const std::shared_ptr<Rectangle>& r) const {
  return !intersectionWith(rt::deref(r)).isEmpty();
}
std::shared_ptr<Rectangle> Rectangle::union_(const std::shared_ptr<Rectangle>& r) const {
  return std::make_shared<Rectangle>(unionWith(rt::deref(r)));
}

std::string Rectangle::toString() const {
  using rt::Std;
  return "(x=" + Std::floatToString(x) + ", y=" + Std::floatToString(y) + ", w=" + Std::floatToString(width) +
         ", h=" + Std::floatToString(height) + ")";
}

QN_REGISTER_CLASS(Rectangle, "nme.geom.Rectangle", rt::Object) {
  c.ctor<double, double, double, double>();
  c.field("x", &Rectangle::x);
  c.field("y", &Rectangle::y);
  c.field("width", &Rectangle::width);
  c.field("height", &Rectangle::height);
  c.prop("left", &Rectangle::get_left, &Rectangle::set_left);
  c.prop("right", &Rectangle::get_right, &Rectangle::set_right);
  c.prop("top", &Rectangle::get_top, &Rectangle::set_top);
  c.prop("bottom", &Rectangle::get_bottom, &Rectangle::set_bottom);
  c.prop("topLeft", &Rectangle::get_topLeft, &Rectangle::set_topLeft);
  c.prop("bottomRight", &Rectangle::get_bottomRight, &Rectangle::set_bottomRight);
  c.prop("size", &Rectangle::get_size, &Rectangle::set_size);
  c.method("clone", &Rectangle::clone);
  c.method("contains", &Rectangle::contains);
  c.method("containsPoint", &Rectangle::containsPoint);
  c.method("containsRect", &Rectangle::containsRect);
  c.method("copyFrom", &Rectangle::copyFrom);
  c.method("equals", &Rectangle::equals);
  c.method("inflate", &Rectangle::inflate);
  c.method("inflatePoint", &Rectangle::inflatePoint);
  c.method("intersection", &Rectangle::intersection);
  c.method("intersects", &Rectangle::intersects);
  c.method("isEmpty", &Rectangle::isEmpty);
  c.method("offset", &Rectangle::offset);
  c.method("offsetPoint", &Rectangle::offsetPoint);
  c.method("setEmpty", &Rectangle::setEmpty);
  c.method("setTo", &Rectangle::setTo);
  // union is a C++ keyword, hence the underscore on the method but not on the registered name.
  c.method("union", &Rectangle::union_);
  c.method("toString", &Rectangle::toString);
}

}  // namespace nme::geom
