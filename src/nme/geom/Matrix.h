#pragma once

#include <memory>

#include "nme/geom/Point.h"

namespace nme::geom {

// A 2D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
class Matrix : public rt::Object {
  QN_OBJECT(Matrix)
 public:
  static constexpr double DEFAULT_SCALE = 1;  // a and d: the identity

  Matrix(double a = DEFAULT_SCALE, double b = 0, double c = 0, double d = DEFAULT_SCALE, double tx = 0, double ty = 0)
      : a(a), b(b), c(c), d(d), tx(tx), ty(ty) {}
  Matrix(const Matrix& o) : rt::Object(), a(o.a), b(o.b), c(o.c), d(o.d), tx(o.tx), ty(o.ty) {}
  Matrix& operator=(const Matrix& o) {
    setTo(o.a, o.b, o.c, o.d, o.tx, o.ty);
    return *this;
  }

  double a, b, c, d, tx, ty;

  std::shared_ptr<Matrix> clone() const { return std::make_shared<Matrix>(*this); }
  // This matrix followed by m.
  void concat(const std::shared_ptr<Matrix>& m);
  void copyFrom(const std::shared_ptr<Matrix>& m);
  void createBox(double scaleX, double scaleY, double rotation = 0, double tx = 0, double ty = 0);
  // The gradient square (-819.2..819.2) mapped onto the box.
  void createGradientBox(double width, double height, double rotation = 0, double tx = 0, double ty = 0);
  PointPtr deltaTransformPoint(const PointPtr& p) const;
  PointPtr transformPoint(const PointPtr& p) const;
  bool equals(const std::shared_ptr<Matrix>& m) const;
  void identity() { setTo(1, 0, 0, 1, 0, 0); }
  // A singular matrix becomes all zero but for the negated translation.
  void invert();
  void rotate(double angle);
  void scale(double sx, double sy);
  void translate(double dx, double dy) {
    tx += dx;
    ty += dy;
  }
  void setTo(double pa, double pb, double pc, double pd, double ptx, double pty) {
    a = pa;
    b = pb;
    c = pc;
    d = pd;
    tx = ptx;
    ty = pty;
  }
  std::string toString() const override;

  // Value forms.
  Matrix then(const Matrix& after) const;  // this followed by `after`
  Matrix inverted() const;
  void apply(double& x, double& y) const {
    double nx = a * x + c * y + tx;
    y = b * x + d * y + ty;
    x = nx;
  }
  bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
};

using MatrixPtr = std::shared_ptr<Matrix>;

}  // namespace nme::geom
