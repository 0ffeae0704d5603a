#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"

namespace q3d::core::math {

// A rotation quaternion (x, y, z imaginary, w real); angles in radians.
// Products and interpolations write into the receiver, conversions into an
// optional target. Nothing keeps it of unit length.
class Quaternion : public rt::Object {
  QN_OBJECT(Quaternion)
 public:
  using Ptr = std::shared_ptr<Quaternion>;
  using Vector3DPtr = nme::geom::Vector3DPtr;
  using Matrix3DPtr = nme::geom::Matrix3DPtr;

  Quaternion(double x = 0, double y = 0, double z = 0, double w = 1) : x(x), y(y), z(z), w(w) {}

  double x, y, z, w;

  double get_magnitude() const;
  void multiply(const Ptr& qa, const Ptr& qb);
  Ptr multiplyVector(const Vector3DPtr& vector, const Ptr& target = nullptr) const;
  void fromAxisAngle(const Vector3DPtr& axis, double angle);
  void slerp(const Ptr& qa, const Ptr& qb, double t);
  void lerp(const Ptr& qa, const Ptr& qb, double t);
  void fromEulerAngles(double ax, double ay, double az);
  Vector3DPtr toEulerAngles(const Vector3DPtr& target = nullptr) const;
  void normalize(double val = 1);
  std::string toString() const override;
  Matrix3DPtr toMatrix3D(const Matrix3DPtr& target = nullptr) const;
  void fromMatrix(const Matrix3DPtr& matrix);
  void toRawData(std::vector<double>& target, bool exclude4thRow = false) const;
  Ptr clone() const { return std::make_shared<Quaternion>(x, y, z, w); }
  Vector3DPtr rotatePoint(const Vector3DPtr& vector, const Vector3DPtr& target = nullptr) const;
  void copyFrom(const Ptr& q);

 private:
  // Linear blend towards (x2, y2, z2, w2), then scaled to unit length.
  void blend(const Quaternion& a, double x2, double y2, double z2, double w2, double t);
};

using QuaternionPtr = std::shared_ptr<Quaternion>;

}  // namespace q3d::core::math
