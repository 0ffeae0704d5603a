#pragma once

#include <vector>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"

namespace q3d::core::math {

class Plane3D;
class Quaternion;

// Static helpers over column-major 4 × 4 matrices. Every read of the three
// "container" properties builds a new object.
class Matrix3DUtils : public rt::Object {
  QN_OBJECT(Matrix3DUtils)
 public:
  using Matrix3DPtr = nme::geom::Matrix3DPtr;
  using Vector3DPtr = nme::geom::Vector3DPtr;

  static std::vector<double> get_RAW_DATA_CONTAINER() { return std::vector<double>(16, 0.0); }
  static Matrix3DPtr get_CALCULATION_MATRIX() { return std::make_shared<nme::geom::Matrix3D>(); }
  static Vector3DPtr get_CALCULATION_VECTOR3D() { return std::make_shared<nme::geom::Vector3D>(); }

  // Rotation matrix of a quaternion, taken as it is (not normalised).
  static Matrix3DPtr quaternion2matrix(const std::shared_ptr<Quaternion>& q, const Matrix3DPtr& target = nullptr);
  // Mirror in the plane a·x + b·y + c·z + d = 0 (a unit normal assumed).
  // Note the sign of d: a plane that Plane3D measures as a·x + b·y + c·z − d
  // mirrors here in the plane at −d; callers keep d in this form.
  static Matrix3DPtr reflection(const std::shared_ptr<Plane3D>& plane, const Matrix3DPtr& target = nullptr);
  // The normalised z, y and x axes (columns 2, 1, 0); w keeps the column's
  // fourth element.
  static Vector3DPtr getForward(const Matrix3DPtr& m, const Vector3DPtr& v = nullptr);
  static Vector3DPtr getUp(const Matrix3DPtr& m, const Vector3DPtr& v = nullptr);
  static Vector3DPtr getRight(const Matrix3DPtr& m, const Vector3DPtr& v = nullptr);
  // Exact equality of all 16 elements (a NaN differs from everything).
  static bool compare(const Matrix3DPtr& m1, const Matrix3DPtr& m2);
  // World-to-view matrix for an eye at pos looking along dir; the viewer
  // looks down its −z axis.
  static void lookAt(const Matrix3DPtr& m, const Vector3DPtr& pos, const Vector3DPtr& dir, const Vector3DPtr& up);
  // Full homogeneous product M · v (w included, not divided).
  static Vector3DPtr transformVector(const Matrix3DPtr& m, const Vector3DPtr& v, const Vector3DPtr& target = nullptr);

  // c = a · b over raw column-major arrays (b acts first); c may alias
  // neither input.
  static void multiplyRaw(const double* a, const double* b, double* c);
};

}  // namespace q3d::core::math
