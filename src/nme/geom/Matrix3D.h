#pragma once

#include <memory>
#include <vector>

#include "nme/geom/Vector3D.h"
#include "rt/Object.h"

namespace nme::geom {

// A 4 × 4 transform of column vectors, kept as 16 numbers in column-major
// order (element 4·c + r is row r of column c; 12, 13, 14 hold the
// translation). A matrix made from a list of 16 numbers keeps that very
// list as its raw data.
//
// append(m) makes this m · this (m acts after); prepend(m) makes this ·
// m (m acts first). Angles are in degrees for the rotation calls.
class Matrix3D : public rt::Object {
  QN_OBJECT(Matrix3D)
 public:
  using Raw = std::vector<double>;

  Matrix3D();
  // Keeps the list when it holds 16 numbers, else the identity.
  explicit Matrix3D(std::shared_ptr<Raw> raw);
  explicit Matrix3D(const Raw& values);
  Matrix3D(const Matrix3D& o);
  Matrix3D& operator=(const Matrix3D& o);

  Raw& raw() { return *raw_; }
  const Raw& raw() const { return *raw_; }
  const std::shared_ptr<Raw>& rawList() const { return raw_; }
  double operator[](int i) const { return (*raw_)[static_cast<std::size_t>(i)]; }

  Raw get_rawData() const { return *raw_; }
  Raw set_rawData(const Raw& v);
  double get_determinant() const;
  Vector3DPtr get_position() const;
  Vector3DPtr set_position(const Vector3DPtr& p);

  void append(const std::shared_ptr<Matrix3D>& lhs);
  void prepend(const std::shared_ptr<Matrix3D>& rhs);
  void appendRotation(double degrees, const Vector3DPtr& axis, const Vector3DPtr& pivot = nullptr);
  void prependRotation(double degrees, const Vector3DPtr& axis, const Vector3DPtr& pivot = nullptr);
  void appendScale(double x, double y, double z);
  void prependScale(double x, double y, double z);
  void appendTranslation(double x, double y, double z);
  void prependTranslation(double x, double y, double z);
  // In place; false (and unchanged) when the matrix has no inverse.
  bool invert();
  void transpose();
  void identity();
  std::shared_ptr<Matrix3D> clone() const { return std::make_shared<Matrix3D>(*this); }
  void copyFrom(const std::shared_ptr<Matrix3D>& m);
  void copyToMatrix3D(const std::shared_ptr<Matrix3D>& m) const;
  void copyRawDataFrom(const Raw& v, int index = 0, bool transpose = false);
  void copyRawDataTo(Raw& v, int index = 0, bool transpose = false) const;
  void copyColumnFrom(int column, const Vector3DPtr& v);
  void copyColumnTo(int column, const Vector3DPtr& v) const;
  void copyRowFrom(int row, const Vector3DPtr& v);
  void copyRowTo(int row, const Vector3DPtr& v) const;
  // [translation, rotation, scale]; orientation 0 axis-angle (axis in x,
  // y, z, angle in radians in w), 1 Euler angles in radians, 2 quaternion.
  std::vector<Vector3DPtr> decompose(int orientationStyle = 1) const;
  // The same of 16 raw values, into the caller's vectors.
  static void decomposeRaw(const double* raw, Vector3D& position, Vector3D& rotation, Vector3D& scale,
                           int orientationStyle = 1);
  bool recompose(const std::vector<Vector3DPtr>& components, int orientationStyle = 1);
  // As a point (translation included, w not divided) and as a direction.
  Vector3DPtr transformVector(const Vector3DPtr& v) const;
  Vector3DPtr deltaTransformVector(const Vector3DPtr& v) const;
  // Every x, y, z triple of vin as a point into vout (which may be vin).
  void transformVectors(const std::vector<double>& vin, std::vector<double>& vout) const;
  // Turns the matrix so that its `at` axis points at pos, `up` up.
  void pointAt(const Vector3DPtr& pos, const Vector3DPtr& at = nullptr, const Vector3DPtr& up = nullptr);
  void interpolateTo(const std::shared_ptr<Matrix3D>& to, double percent);
  static std::shared_ptr<Matrix3D> interpolate(const std::shared_ptr<Matrix3D>& from,
                                               const std::shared_ptr<Matrix3D>& to, double percent);

  // Value forms: a · b is "b acts first, then a".
  static Raw multiply(const Raw& a, const Raw& b);
  // a · b of 16 raw values each into out, which may be a or b.
  static void multiply(const double* a, const double* b, double* out);
  static double determinant(const double* raw);

 private:
  std::shared_ptr<Raw> raw_;
};

using Matrix3DPtr = std::shared_ptr<Matrix3D>;

}  // namespace nme::geom
