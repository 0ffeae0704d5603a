#pragma once

#include <memory>

#include "rt/Object.h"

namespace nme::geom {

// Four components, all 0 when new. Operations on "the vector" use x, y and
// z only unless they say otherwise.
class Vector3D : public rt::Object {
  QN_OBJECT(Vector3D)
 public:
  Vector3D(double x = 0, double y = 0, double z = 0, double w = 0) : x(x), y(y), z(z), w(w) {}
  Vector3D(const Vector3D& o) : rt::Object(), x(o.x), y(o.y), z(o.z), w(o.w) {}
  Vector3D& operator=(const Vector3D& o) {
    x = o.x;
    y = o.y;
    z = o.z;
    w = o.w;
    return *this;
  }

  double x, y, z, w;

  double get_length() const;
  double get_lengthSquared() const { return x * x + y * y + z * z; }
  // New vectors with w 0; the cross product has w 1.
  std::shared_ptr<Vector3D> add(const std::shared_ptr<Vector3D>& a) const;
  std::shared_ptr<Vector3D> subtract(const std::shared_ptr<Vector3D>& a) const;
  std::shared_ptr<Vector3D> crossProduct(const std::shared_ptr<Vector3D>& a) const;
  double dotProduct(const std::shared_ptr<Vector3D>& a) const;
  // Divides by the length and returns it; a zero vector stays as it is.
  double normalize();
  void scaleBy(double s);
  void negate();
  void incrementBy(const std::shared_ptr<Vector3D>& a);
  void decrementBy(const std::shared_ptr<Vector3D>& a);
  std::shared_ptr<Vector3D> clone() const { return std::make_shared<Vector3D>(*this); }
  void copyFrom(const std::shared_ptr<Vector3D>& a);  // x, y, z
  void setTo(double px, double py, double pz) {
    x = px;
    y = py;
    z = pz;
  }
  bool equals(const std::shared_ptr<Vector3D>& a, bool allFour = false) const;
  bool nearEquals(const std::shared_ptr<Vector3D>& a, double tolerance, bool allFour = false) const;
  // Divides x, y and z by w.
  void project();
  std::string toString() const override;

  static double angleBetween(const std::shared_ptr<Vector3D>& a, const std::shared_ptr<Vector3D>& b);
  static double distance(const std::shared_ptr<Vector3D>& a, const std::shared_ptr<Vector3D>& b);
  static std::shared_ptr<Vector3D> get_X_AXIS() { return std::make_shared<Vector3D>(1, 0, 0); }
  static std::shared_ptr<Vector3D> get_Y_AXIS() { return std::make_shared<Vector3D>(0, 1, 0); }
  static std::shared_ptr<Vector3D> get_Z_AXIS() { return std::make_shared<Vector3D>(0, 0, 1); }
};

using Vector3DPtr = std::shared_ptr<Vector3D>;

}  // namespace nme::geom
