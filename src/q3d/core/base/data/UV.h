/*
 * Holds small mutable value objects for texture coordinates and vertex positions. Setters store
 * what they get without a range check and return it, and clone makes an independent object.
 */
#pragma once

#include <memory>
#include <string>

#include "rt/Object.h"

namespace q3d::core::base::data {

// One texture-coordinate pair.
class UV : public rt::Object {
  QN_OBJECT(UV)
 public:
  UV(double u = 0, double v = 0) : _u(u), _v(v) {}

  double get_u() const { return _u; }
  double set_u(double u) { return _u = u; }
  double get_v() const { return _v; }
  double set_v(double v) { return _v = v; }
  std::shared_ptr<UV> clone() const { return std::make_shared<UV>(_u, _v); }
  std::string toString() const override;

 private:
  double _u, _v;
};

// One vertex position with its index in a list; copies leave the index.
class Vertex : public rt::Object {
  QN_OBJECT(Vertex)
 public:
  // Everything has a default, so an empty call gives the origin with index 0.
  Vertex(double x = 0, double y = 0, double z = 0, int index = 0) : _x(x), _y(y), _z(z), _index(index) {}

  double get_x() const { return _x; }
  double set_x(double v) { return _x = v; }
  double get_y() const { return _y; }
  double set_y(double v) { return _y = v; }
  double get_z() const { return _z; }
  double set_z(double v) { return _z = v; }
  int get_index() const { return _index; }
  int set_index(int v) { return _index = v; }
  // The index is not passed on and takes the constructor's default: a vertex at 1, 2, 3 with index
  // 7 clones to the same position with index 0.
  std::shared_ptr<Vertex> clone() const { return std::make_shared<Vertex>(_x, _y, _z); }
  std::string toString() const override;

 private:
  double _x, _y, _z;
  int _index;
};

}  // namespace q3d::core::base::data
