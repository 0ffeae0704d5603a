/*
 * Combines, inverts and applies 2D affine transforms held as six public doubles. `then` is the
 * general product, which `concat` and `rotate` go through, while `scale` writes its simpler case
 * out by hand. These three act after whatever the matrix already does, so call order matters,
 * whereas `createBox`, `createGradientBox` and `copyFrom` replace the old contents.
 */
#include "nme/geom/Matrix.h"

#include <cmath>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Std.h"

namespace nme::geom {

Matrix Matrix::then(const Matrix& m) const {
  // This matrix's translation passes through m's linear part before m's own is added: tx = 5
  // followed by a scale of 2 and a shift of 3 gives 13.
  return Matrix(a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d, tx * m.a + ty * m.c + m.tx,
                tx * m.b + ty * m.d + m.ty);
}

void Matrix::concat(const std::shared_ptr<Matrix>& m) { *this = then(rt::deref(m)); }

void Matrix::copyFrom(const std::shared_ptr<Matrix>& m) { *this = rt::deref(m); }

void Matrix::createBox(double sx, double sy, double rotation, double ptx, double pty) {
  double cs = std::cos(rotation), sn = std::sin(rotation);
  // The scale acts after the rotation, on the output axes: x' = sx · (cs · x - sn · y) + ptx.
  setTo(cs * sx, sn * sy, -sn * sx, cs * sy, ptx, pty);
}

void Matrix::createGradientBox(double width, double height, double rotation, double ptx, double pty) {
  // 1638.4 is the side of the gradient square. For width 200 without rotation, its edge at 819.2
  // lands at 100, and the added width / 2 moves the span -100..100 to 0..200.
  double sx = width / 1638.4, sy = height / 1638.4;
  double cs = std::cos(rotation), sn = std::sin(rotation);
  setTo(cs * sx, sn * sy, -sn * sx, cs * sy, ptx + width / 2, pty + height / 2);
}

PointPtr Matrix::deltaTransformPoint(const PointPtr& p) const {
  const Point& q = rt::deref(p);
  return std::make_shared<Point>(a * q.x + c * q.y, b * q.x + d * q.y);
}

PointPtr Matrix::transformPoint(const PointPtr& p) const {
  const Point& q = rt::deref(p);
  return std::make_shared<Point>(a * q.x + c * q.y + tx, b * q.x + d * q.y + ty);
}

bool Matrix::equals(const std::shared_ptr<Matrix>& m) const {
  // Compares exactly, without a tolerance; a null argument is unequal.
  return m && m->a == a && m->b == b && m->c == c && m->d == d && m->tx == tx && m->ty == ty;
}

Matrix Matrix::inverted() const {
  double det = a * d - b * c;
  if (det == 0) return Matrix(0, 0, 0, 0, -tx, -ty);
  double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The new translation is the old one sent through the inverse linear part and negated. A scale
  // of 2 with tx = 10 inverts to 0.5 and -5, so 3 goes to 16 and back to 3.
  return Matrix(ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty));
}

void Matrix::invert() { *this = inverted(); }

void Matrix::rotate(double angle) {
  double cs = std::cos(angle), sn = std::sin(angle);
  *this = then(Matrix(cs, sn, -sn, cs, 0, 0));
}

void Matrix::scale(double sx, double sy) {
  // Same as `then` with a pure scale matrix, which is why tx and ty are multiplied too.
  a *= sx;
  b *= sy;
  c *= sx;
  d *= sy;
  tx *= sx;
  ty *= sy;
}

std::string Matrix::toString() const {
  using rt::Std;
  return "(a=" + Std::floatToString(a) + ", b=" + Std::floatToString(b) + ", c=" + Std::floatToString(c) +
         ", d=" + Std::floatToString(d) + ", tx=" + Std::floatToString(tx) + ", ty=" + Std::floatToString(ty) + ")";
}

QN_REGISTER_CLASS(Matrix, "nme.geom.Matrix", rt::Object) {
  c.ctor<double, double, double, double, double, double>(Matrix::DEFAULT_SCALE, rt::declared, rt::declared,
                                                         Matrix::DEFAULT_SCALE, rt::declared, rt::declared);
  c.field("a", &Matrix::a);
  c.field("b", &Matrix::b);
  c.field("c", &Matrix::c);
  c.field("d", &Matrix::d);
  c.field("tx", &Matrix::tx);
  c.field("ty", &Matrix::ty);
  c.method("clone", &Matrix::clone);
  c.method("concat", &Matrix::concat);
  c.method("copyFrom", &Matrix::copyFrom);
  c.method("createBox", &Matrix::createBox);
  c.method("createGradientBox", &Matrix::createGradientBox);
  c.method("deltaTransformPoint", &Matrix::deltaTransformPoint);
  c.method("transformPoint", &Matrix::transformPoint);
  c.method("equals", &Matrix::equals);
  c.method("identity", &Matrix::identity);
  c.method("invert", &Matrix::invert);
  c.method("rotate", &Matrix::rotate);
  c.method("scale", &Matrix::scale);
  c.method("translate", &Matrix::translate);
  c.method("setTo", &Matrix::setTo);
  c.method("toString", &Matrix::toString);
}

}  // namespace nme::geom
