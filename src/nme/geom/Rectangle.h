/*
 * Declares a mutable axis-aligned rectangle stored as one corner and a size, with its other edges
 * and corners computed on request. Operations on shared pointers sit beside value forms that take
 * and return plain rectangles. Nothing forces the size to be positive, so use isEmpty instead of
 * comparing a side with zero.
 */
#pragma once

#include <memory>

#include "nme/geom/Point.h"

namespace nme::geom {

class Rectangle : public rt::Object {
  QN_OBJECT(Rectangle)
 public:
  Rectangle(double x = 0, double y = 0, double width = 0, double height = 0)
      : x(x), y(y), width(width), height(height) {}

  // Writing x or y directly moves the whole rectangle, whereas set_left and set_top hold the
  // opposite edge and change the size.
  double x, y, width, height;

  double get_left() const { return x; }
  double set_left(double v);
  double get_right() const { return x + width; }
  double set_right(double v);
  double get_top() const { return y; }
  double set_top(double v);
  double get_bottom() const { return y + height; }
  double set_bottom(double v);
  // Corners and size are handed out as new points, so editing one has no effect until it is given
  // to the matching setter.
  PointPtr get_topLeft() const;
  PointPtr set_topLeft(const PointPtr& p);
  PointPtr get_bottomRight() const;
  PointPtr set_bottomRight(const PointPtr& p);
  PointPtr get_size() const;
  PointPtr set_size(const PointPtr& p);

  std::shared_ptr<Rectangle> clone() const { return std::make_shared<Rectangle>(x, y, width, height); }
  bool contains(double px, double py) const;
  bool containsPoint(const PointPtr& p) const;
  bool containsRect(const std::shared_ptr<Rectangle>& r) const;
  void copyFrom(const std::shared_ptr<Rectangle>& r);
  bool equals(const std::shared_ptr<Rectangle>& r) const;
  void inflate(double dx, double dy);
  void inflatePoint(const PointPtr& p);
  std::shared_ptr<Rectangle> intersection(const std::shared_ptr<Rectangle>& r) const;
  bool intersects(const std::shared_ptr<Rectangle>& r) const;
  bool isEmpty() const { return width <= 0 || height <= 0; }
  void offset(double dx, double dy) {
    x += dx;
    y += dy;
  }
  void offsetPoint(const PointPtr& p);
  // Clears the position too, so the result equals a default-constructed rectangle.
  void setEmpty() { x = y = width = height = 0; }
  void setTo(double px, double py, double w, double h) {
    x = px;
    y = py;
    width = w;
    height = h;
  }
  std::shared_ptr<Rectangle> union_(const std::shared_ptr<Rectangle>& r) const;
  std::string toString() const override;

  // Value forms for the renderer and the bounds code.
  bool operator==(const Rectangle& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
  // Gives the all-zero rectangle when there is no overlap.
  Rectangle intersectionWith(const Rectangle& r) const;
  Rectangle unionWith(const Rectangle& r) const;  // an empty side is ignored
};

using RectanglePtr = std::shared_ptr<Rectangle>;

}  // namespace nme::geom
