/*
 * Declares a mutable point of two doubles that is passed around by shared pointer. Results that
 * are points are newly allocated, so changing one does not affect the operands it came from.
 */
#pragma once

#include <memory>

#include "rt/Object.h"

namespace nme::geom {

class Point : public rt::Object {
  QN_OBJECT(Point)
 public:
  // With both defaults this also serves as the default constructor, giving (0, 0). It is not
  // explicit, so a plain double converts to a point on the x axis.
  Point(double x = 0, double y = 0) : x(x), y(y) {}

  double x, y;

  double get_length() const;
  std::shared_ptr<Point> add(const std::shared_ptr<Point>& v) const;
  std::shared_ptr<Point> subtract(const std::shared_ptr<Point>& v) const;
  std::shared_ptr<Point> clone() const { return std::make_shared<Point>(x, y); }
  void copyFrom(const std::shared_ptr<Point>& p);
  bool equals(const std::shared_ptr<Point>& p) const;
  void normalize(double thickness);
  void offset(double dx, double dy) {
    x += dx;
    y += dy;
  }
  void setTo(double px, double py) {
    x = px;
    y = py;
  }
  std::string toString() const override;

  static double distance(const std::shared_ptr<Point>& a, const std::shared_ptr<Point>& b);
  static std::shared_ptr<Point> interpolate(const std::shared_ptr<Point>& a, const std::shared_ptr<Point>& b, double f);
  static std::shared_ptr<Point> polar(double len, double angle);
};

using PointPtr = std::shared_ptr<Point>;

}  // namespace nme::geom
