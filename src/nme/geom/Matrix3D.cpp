/*
 * Builds, combines, inverts, splits and applies 4×4 transforms stored as sixteen column-major
 * doubles, so row r of column c is index c · 4 + r and the translation sits at 12..14. Vectors are
 * columns: in `multiply(a, b)` b acts first, so the append methods put the new step on the left
 * and the prepend methods on the right. The state is one buffer behind `raw_`, which the mutating
 * methods rewrite in place. `pointAt` and `interpolateTo` start from `decompose`, and the latter
 * rebuilds through `recompose`. The registration at the end uses lambdas where scripts pass lists.
 */
#include "nme/geom/Matrix3D.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rt/Bind.h"
#include "rt/ListArgs.h"
#include "rt/Array.h"
#include "rt/Error.h"

namespace nme::geom {

namespace {

constexpr double kPi = 3.14159265358979323846;

Matrix3D::Raw identityRaw() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Rodrigues' formula for a turn about an axis through the origin. The axis may have any length
// because it is normalised here, and a zero axis gives the identity instead of a division by zero.
// For 90° about z, c = 0 and s = 1, so column 0 is (0, 1, 0): x turns onto y.
Matrix3D::Raw rotationRaw(double degrees, double ax, double ay, double az) {
  double len = std::sqrt(ax * ax + ay * ay + az * az);
  if (len == 0) return identityRaw();
  ax /= len;
  ay /= len;
  az /= len;
  double rad = degrees * kPi / 180.0;
  double c = std::cos(rad), s = std::sin(rad), t = 1 - c;
  // Column-major: column 0 first.
  return {t * ax * ax + c,
          t * ax * ay + s * az,
          t * ax * az - s * ay,
          0,
          t * ax * ay - s * az,
          t * ay * ay + c,
          t * ay * az + s * ax,
          0,
          t * ax * az + s * ay,
          t * ay * az - s * ax,
          t * az * az + c,
          0,
          0,
          0,
          0,
          1};
}

Matrix3D::Raw translationRaw(double x, double y, double z) {
  Matrix3D::Raw m = identityRaw();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

// With a pivot the product reads right to left: move the pivot to the origin, turn, move back. For
// 180° about z with pivot (1, 0, 0), the origin goes to (-1, 0, 0), then (1, 0, 0), then (2, 0,
// 0). A null pivot means a turn about the origin.
Matrix3D::Raw rotationAbout(double degrees, const Vector3DPtr& axis, const Vector3DPtr& pivot) {
  const Vector3D& a = rt::deref(axis);
  Matrix3D::Raw r = rotationRaw(degrees, a.x, a.y, a.z);
  if (pivot)
    r = Matrix3D::multiply(translationRaw(pivot->x, pivot->y, pivot->z),
                           Matrix3D::multiply(r, translationRaw(-pivot->x, -pivot->y, -pivot->z)));
  return r;
}

struct Quat {
  double x, y, z, w;
};

// Rotation part of a matrix whose columns are unit length.
Quat quatOf(const double* m) {
  // Each branch takes a square root for one component and divides by s, which is four times that
  // component, to get the others. Choosing by trace and then by the largest diagonal entry keeps s
  // well away from zero. The identity has trace 3, so s = 4, w = 1 and x, y, z are 0.
  double trace = m[0] + m[5] + m[10];
  Quat q;
  if (trace > 0) {
    double s = std::sqrt(trace + 1.0) * 2;
    q.w = 0.25 * s;
    q.x = (m[6] - m[9]) / s;
    q.y = (m[8] - m[2]) / s;
    q.z = (m[1] - m[4]) / s;
  } else if (m[0] > m[5] && m[0] > m[10]) {
    // A half turn about x has diagonal (1, -1, -1) and trace -1, so it lands here with s = 4, x =
    // 1 and w = 0.
    double s = std::sqrt(1.0 + m[0] - m[5] - m[10]) * 2;
    q.w = (m[6] - m[9]) / s;
    q.x = 0.25 * s;
    q.y = (m[4] + m[1]) / s;
    q.z = (m[8] + m[2]) / s;
  } else if (m[5] > m[10]) {
    double s = std::sqrt(1.0 + m[5] - m[0] - m[10]) * 2;
    q.w = (m[8] - m[2]) / s;
    q.x = (m[4] + m[1]) / s;
    q.y = 0.25 * s;
    q.z = (m[9] + m[6]) / s;
  } else {
    double s = std::sqrt(1.0 + m[10] - m[0] - m[5]) * 2;
    q.w = (m[1] - m[4]) / s;
    q.x = (m[8] + m[2]) / s;
    q.y = (m[9] + m[6]) / s;
    q.z = 0.25 * s;
  }
  return q;
}

// The quaternion at unit length (a zero one stays zero).
Quat normalized(Quat q) {
  double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (len > 0) {
    q.x /= len;
    q.y /= len;
    q.z /= len;
    q.w /= len;
  }
  return q;
}

// Columns of the rotation of a unit quaternion.
void rotationOfQuat(Quat q, double r[9]) {
  // The formulas below hold only at unit length, so normalising here lets callers pass blended
  // quaternions. A zero quaternion stays zero and yields the identity.
  q = normalized(q);
  double x = q.x, y = q.y, z = q.z, w = q.w;
  r[0] = 1 - 2 * (y * y + z * z);
  r[1] = 2 * (x * y + z * w);
  r[2] = 2 * (x * z - y * w);
  r[3] = 2 * (x * y - z * w);
  r[4] = 1 - 2 * (x * x + z * z);
  r[5] = 2 * (y * z + x * w);
  r[6] = 2 * (x * z + y * w);
  r[7] = 2 * (y * z - x * w);
  r[8] = 1 - 2 * (x * x + y * y);
}

}  // namespace

Matrix3D::Matrix3D() : raw_(std::make_shared<Raw>(identityRaw())) {}

// Keeps the passed buffer without copying, so writes through any other holder of it show up here
// too. A null buffer, or one that does not hold sixteen numbers, is replaced by a fresh identity,
// since the indexing elsewhere relies on that size.
Matrix3D::Matrix3D(std::shared_ptr<Raw> raw)
    : raw_(raw && raw->size() == 16 ? std::move(raw) : std::make_shared<Raw>(identityRaw())) {}

Matrix3D::Matrix3D(const Raw& values) : raw_(std::make_shared<Raw>(values.size() == 16 ? values : identityRaw())) {}

Matrix3D::Matrix3D(const Matrix3D& o) : rt::Object(), raw_(std::make_shared<Raw>(*o.raw_)) {}

// Copies the numbers into the buffer already held rather than sharing the other one, so the two
// matrices stay independent.
Matrix3D& Matrix3D::operator=(const Matrix3D& o) {
  *raw_ = *o.raw_;
  return *this;
}

Matrix3D::Raw Matrix3D::multiply(const Raw& a, const Raw& b) {
  Raw r(16);
  multiply(a.data(), b.data(), r.data());
  return r;
}

void Matrix3D::multiply(const double* a, const double* b, double* out) {
  // The product is collected in a local array because `append` and `prepend` pass the same buffer
  // as an input and as `out`; writing directly would overwrite elements still to be read.
  std::array<double, 16> r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      // Row `row` of a is read in steps of 4, column c of b contiguously.
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  std::copy(r.begin(), r.end(), out);
}

Matrix3D::Raw Matrix3D::set_rawData(const Raw& v) {
  // Fewer than sixteen numbers change nothing, and extra ones are ignored. The return value is the
  // matrix's current contents, which need not equal v.
  if (v.size() >= 16) std::copy(v.begin(), v.begin() + 16, raw_->begin());
  return *raw_;
}

double Matrix3D::get_determinant() const { return determinant(raw_->data()); }

double Matrix3D::determinant(const double* m) {
  // Laplace expansion over row pairs: each 2×2 minor of rows 0 and 1 is multiplied by the minor of
  // rows 2 and 3 from the other two columns. The full 4×4 is covered, so the bottom row counts
  // too.
  return (m[0] * m[5] - m[4] * m[1]) * (m[10] * m[15] - m[14] * m[11]) -
         (m[0] * m[9] - m[8] * m[1]) * (m[6] * m[15] - m[14] * m[7]) +
         (m[0] * m[13] - m[12] * m[1]) * (m[6] * m[11] - m[10] * m[7]) +
         (m[4] * m[9] - m[8] * m[5]) * (m[2] * m[15] - m[14] * m[3]) -
         (m[4] * m[13] - m[12] * m[5]) * (m[2] * m[11] - m[10] * m[3]) +
         (m[8] * m[13] - m[12] * m[9]) * (m[2] * m[7] - m[6] * m[3]);
}

Vector3DPtr Matrix3D::get_position() const { return std::make_shared<Vector3D>((*raw_)[12], (*raw_)[13], (*raw_)[14]); }

// Overwrites only the translation; the w of p is ignored and the given pointer itself is returned.
Vector3DPtr Matrix3D::set_position(const Vector3DPtr& p) {
  const Vector3D& v = rt::deref(p);
  (*raw_)[12] = v.x;
  (*raw_)[13] = v.y;
  (*raw_)[14] = v.z;
  return p;
}

// The new matrix goes on the left, so it acts after the current transform. Appending a matrix to
// itself works, because `multiply` writes its output last.
void Matrix3D::append(const std::shared_ptr<Matrix3D>& lhs) {
  multiply(rt::deref(lhs).raw().data(), raw_->data(), raw_->data());
}

// The new matrix goes on the right, so it acts before the current transform.
void Matrix3D::prepend(const std::shared_ptr<Matrix3D>& rhs) {
  multiply(raw_->data(), rt::deref(rhs).raw().data(), raw_->data());
}

void Matrix3D::appendRotation(double degrees, const Vector3DPtr& axis, const Vector3DPtr& pivot) {
  *raw_ = multiply(rotationAbout(degrees, axis, pivot), *raw_);
}

void Matrix3D::prependRotation(double degrees, const Vector3DPtr& axis, const Vector3DPtr& pivot) {
  *raw_ = multiply(*raw_, rotationAbout(degrees, axis, pivot));
}

void Matrix3D::appendScale(double x, double y, double z) {
  Raw& m = *raw_;
  // S · M scales rows, and column 3 is included, so the translation is scaled as well: an x
  // translation of 5 becomes 10 for x = 2.
  for (int c = 0; c < 4; ++c) {
    m[c * 4] *= x;
    m[c * 4 + 1] *= y;
    m[c * 4 + 2] *= z;
  }
}

void Matrix3D::prependScale(double x, double y, double z) {
  Raw& m = *raw_;
  // M · S scales the first three columns only, so the translation stays as it was.
  for (int r = 0; r < 4; ++r) {
    m[r] *= x;
    m[4 + r] *= y;
    m[8 + r] *= z;
  }
}

void Matrix3D::appendTranslation(double x, double y, double z) {
  Raw& m = *raw_;
  // T · M: each row gains its offset times the bottom row.
  for (int c = 0; c < 4; ++c) {
    // In an affine matrix w is 1 for the last column and 0 for the others, so only the translation
    // moves; with a perspective row the other columns change too.
    double w = m[c * 4 + 3];
    m[c * 4] += x * w;
    m[c * 4 + 1] += y * w;
    m[c * 4 + 2] += z * w;
  }
}

// The offset passes through the existing transform first: with a scale of 2 already set,
// prepending x = 3 moves the translation by 6.
void Matrix3D::prependTranslation(double x, double y, double z) { *raw_ = multiply(*raw_, translationRaw(x, y, z)); }

bool Matrix3D::invert() {
  const Raw& m = *raw_;
  // The signed cofactors are built in a separate array, already transposed, because every one of
  // them reads the untouched source. It also means that a failed inversion leaves the matrix as it
  // was.
  std::array<double, 16> inv;
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  // Reuses the cofactors just computed: column 0 of m against row 0 of the adjugate is the
  // determinant.
  double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // The limit is tiny so that small scales still invert: a uniform scale of 0.001 has determinant
  // 1e-9. A NaN passes the first comparison, so the finite check is what rejects it.
  if (std::abs(det) < 1e-300 || !std::isfinite(det)) return false;
  for (double& v : inv) v /= det;
  std::copy(inv.begin(), inv.end(), raw_->begin());
  return true;
}

void Matrix3D::transpose() {
  Raw& m = *raw_;
  // Starting at c + 1 visits each off-diagonal pair once; visiting both halves would swap
  // everything back.
  for (int c = 0; c < 4; ++c)
    for (int r = c + 1; r < 4; ++r) std::swap(m[c * 4 + r], m[r * 4 + c]);
}

void Matrix3D::identity() { *raw_ = identityRaw(); }

void Matrix3D::copyFrom(const std::shared_ptr<Matrix3D>& m) { *raw_ = rt::deref(m).raw(); }

void Matrix3D::copyToMatrix3D(const std::shared_ptr<Matrix3D>& m) const { rt::deref(m).raw() = *raw_; }

void Matrix3D::copyRawDataFrom(const Raw& v, int index, bool transposed) {
  // The sign is tested first because a negative index would turn into a huge unsigned number in
  // the cast. Twenty values with index 4 just fit, while index 5 throws before the matrix is
  // touched.
  if (index < 0 || static_cast<std::size_t>(index) + 16 > v.size())
    throw rt::Error("The supplied index is out of bounds.");
  std::copy(v.begin() + index, v.begin() + index + 16, raw_->begin());
  // Flips the matrix after loading, so the source list is read as row-major.
  if (transposed) transpose();
}

void Matrix3D::copyRawDataTo(Raw& v, int index, bool transposed) const {
  if (index < 0) throw rt::Error("The supplied index is out of bounds.");
  // Grows a short destination with zeros but never shrinks one, so numbers outside the sixteen
  // written stay.
  if (v.size() < static_cast<std::size_t>(index) + 16) v.resize(static_cast<std::size_t>(index) + 16, 0);
  for (int i = 0; i < 16; ++i) {
    // Swaps row and column in the source index: i = 1 reads element 4, i = 4 reads element 1.
    int src = transposed ? (i % 4) * 4 + i / 4 : i;
    v[static_cast<std::size_t>(index + i)] = (*raw_)[static_cast<std::size_t>(src)];
  }
}

namespace {
// The raw indexes of column or row k (k in 0..3, else an error).
std::array<int, 4> lane(bool column, int k) {
  if (k < 0 || k > 3)
    throw rt::Error(std::string(column ? "Column " : "Row ") + std::to_string(k) + " out of bounds [0..3]");
  // Storage is by column, so column 2 is 8, 9, 10, 11 and row 2 is 2, 6, 10, 14.
  return column ? std::array<int, 4>{k * 4, k * 4 + 1, k * 4 + 2, k * 4 + 3}
                : std::array<int, 4>{k, 4 + k, 8 + k, 12 + k};
}

void laneFrom(Matrix3D::Raw& m, bool column, int k, const Vector3DPtr& v) {
  const Vector3D& p = rt::deref(v);
  // A bad index throws here, before the first write, so the matrix is not left half changed.
  auto i = lane(column, k);
  m[i[0]] = p.x;
  m[i[1]] = p.y;
  m[i[2]] = p.z;
  m[i[3]] = p.w;
}

// The numbers a method wrote, v[from] to v[to - 1], written into the same
// places of a script's list, which grows (with zeros) where it is shorter;
// what the method did not write stays as it was.
template <class Numbers>
void writeInto(rt::Array& list, const Numbers& v, std::size_t from, std::size_t to) {
  if (list.items.size() < to) list.items.resize(to, rt::Dynamic(0));
  for (std::size_t i = from; i < to; ++i) list.items[i] = rt::Dynamic(v[i]);
}

void laneTo(const Matrix3D::Raw& m, bool column, int k, const Vector3DPtr& v) {
  Vector3D& p = rt::deref(v);
  auto i = lane(column, k);
  p.setTo(m[i[0]], m[i[1]], m[i[2]]);
  // `setTo` takes three numbers, so the fourth is stored separately.
  p.w = m[i[3]];
}
}  // namespace

void Matrix3D::copyColumnFrom(int column, const Vector3DPtr& v) { laneFrom(*raw_, true, column, v); }
void Matrix3D::copyColumnTo(int column, const Vector3DPtr& v) const { laneTo(*raw_, true, column, v); }
void Matrix3D::copyRowFrom(int row, const Vector3DPtr& v) { laneFrom(*raw_, false, row, v); }
void Matrix3D::copyRowTo(int row, const Vector3DPtr& v) const { laneTo(*raw_, false, row, v); }

std::vector<Vector3DPtr> Matrix3D::decompose(int style) const {
  auto pos = std::make_shared<Vector3D>(), rot = std::make_shared<Vector3D>(), scale = std::make_shared<Vector3D>();
  decomposeRaw(raw_->data(), *pos, *rot, *scale, style);
  // Position, rotation, scale is the order `recompose` expects back.
  return {pos, rot, scale};
}

// Takes the translation from 12..14, the scale from the lengths of the first three columns, and
// the rotation from what remains. `style` decides what `rot` holds: 1 gives Euler angles in
// radians, 2 a quaternion in x, y, z, w, and any other value a unit axis with its angle in radians
// in w.
void Matrix3D::decomposeRaw(const double* raw, Vector3D& pos, Vector3D& rot, Vector3D& scale, int style) {
  std::array<double, 16> m;
  // Works on a copy because the columns are divided by their scale below.
  std::copy(raw, raw + 16, m.begin());
  pos.setTo(m[12], m[13], m[14]);
  pos.w = 0;
  double sx = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  double sy = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
  double sz = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
  // Column lengths cannot show mirroring, and a rotation cannot contain it, so a negative
  // determinant is charged to z. A scale of (-1, 1, 1) therefore comes back as (1, 1, -1) with a
  // half turn about y, which recomposes to the same matrix.
  if (determinant(m.data()) < 0) sz = -sz;
  scale.setTo(sx, sy, sz);
  scale.w = 0;
  // The rotation with the scale divided out.
  for (int i = 0; i < 3; ++i) {
    // A column of zero length is left as zeros, which avoids NaN in the rotation.
    if (sx != 0) m[i] /= sx;
    if (sy != 0) m[4 + i] /= sy;
    if (sz != 0) m[8 + i] /= sz;
  }
  rot.setTo(0, 0, 0);
  rot.w = 0;
  if (style == 1) {
    if (m[2] == 1 || m[2] == -1) {
      rot.y = m[2] == -1 ? kPi / 2 : -kPi / 2;
      rot.x = std::atan2(m[4], m[5]);
      rot.z = 0;
    } else {
      // Element 2 of the rotation is -sin(y). Rounding can push it slightly past 1 in size, where
      // asin would return NaN, hence the clamp.
      rot.y = std::asin(std::clamp(-m[2], -1.0, 1.0));
      // Elements 6 and 10 are sin(x) and cos(x), both times cos(y), so the common factor drops out
      // in atan2; z works the same way with 1 and 0.
      rot.x = std::atan2(m[6], m[10]);
      rot.z = std::atan2(m[1], m[0]);
    }
  } else {
    Quat q = quatOf(m.data());
    if (style == 2) {
      rot.x = q.x;
      rot.y = q.y;
      rot.z = q.z;
      rot.w = q.w;
    } else {
      q = normalized(q);
      // w is the cosine of half the angle and s its sine. For 90° about z, q is (0, 0, 0.7071,
      // 0.7071), which gives the axis (0, 0, 1) and the angle 1.5708.
      double angle = 2 * std::acos(std::clamp(q.w, -1.0, 1.0));
      double s = std::sqrt(std::max(0.0, 1 - q.w * q.w));
      // With almost no sine left the axis cannot be recovered, so x is used as an arbitrary unit
      // axis and a division by nearly zero is avoided.
      if (s > 1e-12) {
        rot.x = q.x / s;
        rot.y = q.y / s;
        rot.z = q.z / s;
      } else {
        rot.x = 1;
      }
      rot.w = angle;
    }
  }
}

bool Matrix3D::recompose(const std::vector<Vector3DPtr>& c, int style) {
  // Needs three non-null entries and ignores further ones. The check precedes all writes, so false
  // means the matrix is unchanged.
  if (c.size() < 3 || !c[0] || !c[1] || !c[2]) return false;
  const Vector3D& t = *c[0];
  const Vector3D& r = *c[1];
  const Vector3D& s = *c[2];
  double rot[9];
  if (style == 1) {
    // The product is Rz · Ry · Rx: the turn about x acts first, then y, then z, with all angles in
    // radians.
    double sxr = std::sin(r.x), cx = std::cos(r.x), syr = std::sin(r.y), cy = std::cos(r.y), szr = std::sin(r.z),
           cz = std::cos(r.z);
    rot[0] = cy * cz;
    rot[1] = cy * szr;
    rot[2] = -syr;
    rot[3] = sxr * syr * cz - cx * szr;
    rot[4] = sxr * syr * szr + cx * cz;
    rot[5] = sxr * cy;
    rot[6] = cx * syr * cz + sxr * szr;
    rot[7] = cx * syr * szr - sxr * cz;
    rot[8] = cx * cy;
  } else if (style == 2) {
    rotationOfQuat({r.x, r.y, r.z, r.w}, rot);
  } else {
    double half = r.w / 2, sn = std::sin(half);
    double len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // A zero axis stays zero instead of dividing by zero, and the resulting quaternion gives no
    // rotation.
    if (len == 0) len = 1;
    rotationOfQuat({r.x / len * sn, r.y / len * sn, r.z / len * sn, std::cos(half)}, rot);
  }
  Raw& m = *raw_;
  for (int i = 0; i < 3; ++i) {
    // Each rotation column is multiplied by its own scale, so scaling acts before rotation.
    m[i] = rot[i] * s.x;
    m[4 + i] = rot[3 + i] * s.y;
    m[8 + i] = rot[6 + i] * s.z;
  }
  // The bottom row is reset to (0, 0, 0, 1), so any perspective part held before is lost.
  m[3] = m[7] = m[11] = 0;
  m[12] = t.x;
  m[13] = t.y;
  m[14] = t.z;
  m[15] = 1;
  return true;
}

// Treats the input as a point with w = 1, whatever its own w says. The bottom row's result is
// returned in w, and x, y, z are not divided by it.
Vector3DPtr Matrix3D::transformVector(const Vector3DPtr& v) const {
  const Vector3D& p = rt::deref(v);
  const Raw& m = *raw_;
  return std::make_shared<Vector3D>(
      m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
      m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14], m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15]);
}

// Leaves out the translation, as suits a direction, and always returns w = 0.
Vector3DPtr Matrix3D::deltaTransformVector(const Vector3DPtr& v) const {
  const Vector3D& p = rt::deref(v);
  const Raw& m = *raw_;
  return std::make_shared<Vector3D>(m[0] * p.x + m[4] * p.y + m[8] * p.z, m[1] * p.x + m[5] * p.y + m[9] * p.z,
                                    m[2] * p.x + m[6] * p.y + m[10] * p.z, 0);
}

void Matrix3D::transformVectors(const std::vector<double>& vin, std::vector<double>& vout) const {
  const Raw& m = *raw_;
  // Only whole triples are transformed: with 8 numbers, n is 6 and the last two are skipped. A
  // longer `vout` keeps its tail.
  std::size_t n = vin.size() / 3 * 3;
  if (vout.size() < n) vout.resize(n, 0);
  for (std::size_t i = 0; i < n; i += 3) {
    // The triple is read before anything is written, so `vin` and `vout` may be the same vector.
    double x = vin[i], y = vin[i + 1], z = vin[i + 2];
    vout[i] = m[0] * x + m[4] * y + m[8] * z + m[12];
    vout[i + 1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    vout[i + 2] = m[2] * x + m[6] * y + m[10] * z + m[14];
  }
}

// Turns the 3×3 part so that the local direction `at` points from the matrix's position towards
// `pos`, with `up` fixing the roll. Scale and translation are kept. Null `at` and `up` fall back
// to -z and -y.
void Matrix3D::pointAt(const Vector3DPtr& pos, const Vector3DPtr& at, const Vector3DPtr& up) {
  Vector3D localAt = at ? *at : Vector3D(0, 0, -1);
  Vector3D localUp = up ? *up : Vector3D(0, -1, 0);
  // The scale has to be taken now, because the columns it is measured from are overwritten at the
  // end.
  auto comps = decompose(1);
  const Raw& m = *raw_;
  const Vector3D& p = rt::deref(pos);
  Vector3D f(p.x - m[12], p.y - m[13], p.z - m[14]);
  // A target at the matrix's own position gives no direction, so the matrix stays as it is.
  if (f.normalize() == 0) return;
  auto cross = [](const Vector3D& a, const Vector3D& b) {
    return Vector3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  };
  auto dot = [](const Vector3D& a, const Vector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  // Builds an orthonormal frame of side, up and forward. The part of u that lies along a is
  // removed first, so u need not be perpendicular; if nothing is left, the two are parallel and
  // the frame fails. With a = (0, 0, -1) and u = (0, -1, 0) the side vector is (1, 0, 0).
  auto basis = [&](Vector3D a, Vector3D u, Vector3D out[3]) {
    if (a.normalize() == 0) return false;
    double d = dot(u, a);
    u = Vector3D(u.x - d * a.x, u.y - d * a.y, u.z - d * a.z);
    if (u.normalize() == 0) return false;
    out[0] = cross(u, a);
    out[1] = u;
    out[2] = a;
    return true;
  };
  Vector3D L[3], W[3];
  if (!basis(localAt, localUp, L) || !basis(f, localUp, W)) return;
  // R maps each local basis vector onto its world counterpart: R = W · Lᵀ.
  double R[9];
  // Each pass sends one unit axis through the product: lx, ly, lz are its coordinates in the local
  // frame, and the same amounts of the world frame vectors give column `col` of R.
  for (int col = 0; col < 3; ++col) {
    double e[3] = {0, 0, 0};
    e[col] = 1;
    double lx = L[0].x * e[0] + L[0].y * e[1] + L[0].z * e[2];
    double ly = L[1].x * e[0] + L[1].y * e[1] + L[1].z * e[2];
    double lz = L[2].x * e[0] + L[2].y * e[1] + L[2].z * e[2];
    R[col * 3] = W[0].x * lx + W[1].x * ly + W[2].x * lz;
    R[col * 3 + 1] = W[0].y * lx + W[1].y * ly + W[2].y * lz;
    R[col * 3 + 2] = W[0].z * lx + W[1].z * ly + W[2].z * lz;
  }
  const Vector3D& s = *comps[2];
  Raw& out = *raw_;
  // Only the nine rotation and scale elements are written; the translation and the bottom row
  // stay.
  for (int i = 0; i < 3; ++i) {
    out[i] = R[i] * s.x;
    out[4 + i] = R[3 + i] * s.y;
    out[8 + i] = R[6 + i] * s.z;
  }
}

void Matrix3D::interpolateTo(const std::shared_ptr<Matrix3D>& to, double percent) {
  // Style 2 yields quaternions, which can be blended directly, whereas Euler angles would not
  // follow one steady turn.
  auto a = decompose(2), b = rt::deref(to).decompose(2);
  auto lerp = [percent](const Vector3D& p, const Vector3D& q) {
    return std::make_shared<Vector3D>(p.x + (q.x - p.x) * percent, p.y + (q.y - p.y) * percent,
                                      p.z + (q.z - p.z) * percent, p.w + (q.w - p.w) * percent);
  };
  Quat qa{a[1]->x, a[1]->y, a[1]->z, a[1]->w}, qb{b[1]->x, b[1]->y, b[1]->z, b[1]->w};
  double d = qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w;
  // q and -q are the same rotation, so flipping one when the dot product is negative makes the
  // blend take the shorter way round.
  if (d < 0) {
    qb = {-qb.x, -qb.y, -qb.z, -qb.w};
    d = -d;
  }
  double wa = 1 - percent, wb = percent;
  // Spherical weights keep the turning speed even. Halfway between 0° and 90° about z, theta is
  // 0.7854 and both weights are 0.5412, which gives 45°. For nearly equal rotations sin(theta)
  // approaches zero, so the plain linear weights stay in use.
  if (d < 0.9995) {
    double theta = std::acos(std::clamp(d, -1.0, 1.0));
    wa = std::sin((1 - percent) * theta) / std::sin(theta);
    wb = std::sin(percent * theta) / std::sin(theta);
  }
  auto rot = std::make_shared<Vector3D>(qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb,
                                        qa.w * wa + qb.w * wb);
  // Linear weights leave the quaternion slightly short of unit length; `recompose` normalises it.
  // `percent` is not clamped, so values outside 0..1 extrapolate.
  recompose({lerp(*a[0], *b[0]), rot, lerp(*a[2], *b[2])}, 2);
}

std::shared_ptr<Matrix3D> Matrix3D::interpolate(const std::shared_ptr<Matrix3D>& from,
                                                const std::shared_ptr<Matrix3D>& to, double percent) {
  auto m = rt::deref(from).clone();
  // The blend is written into the clone, which is also the return value.
  m->interpolateTo(to, percent);
  return m;
}

QN_REGISTER_CLASS(Matrix3D, "nme.geom.Matrix3D", rt::Object) {
  using rt::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        // A missing or null argument gives the identity, and so does a list whose length is not
        // 16, through the constructor's size check.
        if (a.empty() || a[0].isNull()) return std::make_shared<Matrix3D>();
        return std::make_shared<Matrix3D>(rt::numbersArg(a, 0, "Matrix3D"));
      },
      1);
  c.prop("rawData", &Matrix3D::get_rawData, &Matrix3D::set_rawData);
  c.prop("determinant", &Matrix3D::get_determinant);
  c.prop("position", &Matrix3D::get_position, &Matrix3D::set_position);
  c.method("append", &Matrix3D::append);
  c.method("prepend", &Matrix3D::prepend);
  c.method("appendRotation", &Matrix3D::appendRotation);
  c.method("prependRotation", &Matrix3D::prependRotation);
  c.method("appendScale", &Matrix3D::appendScale);
  c.method("prependScale", &Matrix3D::prependScale);
  c.method("appendTranslation", &Matrix3D::appendTranslation);
  c.method("prependTranslation", &Matrix3D::prependTranslation);
  c.method("invert", &Matrix3D::invert);
  c.method("transpose", &Matrix3D::transpose);
  c.method("identity", &Matrix3D::identity);
  c.method("clone", &Matrix3D::clone);
  c.method("copyFrom", &Matrix3D::copyFrom);
  c.method("copyToMatrix3D", &Matrix3D::copyToMatrix3D);
  c.methodFn("copyRawDataFrom", 3, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Matrix3D*>(o)->copyRawDataFrom(rt::numbersArg(a, 0, "copyRawDataFrom"), argOr(a, 1, 0), argOr(a, 2, false));
    return rt::Dynamic();
  });
  // Writes into the given list (a script's list arrives as a list value).
  c.methodFn("copyRawDataTo", 3, [](rt::Object* o, rt::DynamicArgs a) {
    rt::Array& list = rt::filledListArg(a, 0, "copyRawDataTo");
    const int index = argOr(a, 1, 0);
    // Starts empty, so `copyRawDataTo` sizes it to index + 16 and fills the places before index
    // with zeros. It also throws on a negative index, before the cast below could turn that into a
    // huge number.
    Matrix3D::Raw v;
    static_cast<Matrix3D*>(o)->copyRawDataTo(v, index, argOr(a, 2, false));
    // Starting at index keeps those leading zeros out of the script's list, whose earlier entries
    // survive.
    writeInto(list, v, static_cast<std::size_t>(index), v.size());
    return rt::Dynamic();
  });
  // The number is the position of the list argument that the method above writes into: 0 here, 1
  // for `transformVectors`.
  c.fills({0});
  c.method("copyColumnFrom", &Matrix3D::copyColumnFrom);
  c.method("copyColumnTo", &Matrix3D::copyColumnTo);
  c.method("copyRowFrom", &Matrix3D::copyRowFrom);
  c.method("copyRowTo", &Matrix3D::copyRowTo);
  c.methodFn("decompose", 1, [](rt::Object* o, rt::DynamicArgs a) {
    // Scripts that give no style get 1, Euler angles, here and in `recompose`.
    return rt::Conv<std::vector<Vector3DPtr>>::to(static_cast<Matrix3D*>(o)->decompose(argOr(a, 0, 1)));
  });
  c.methodFn("recompose", 2, [](rt::Object* o, rt::DynamicArgs a) {
    // A missing list becomes an empty one, which `recompose` answers with false.
    return rt::Dynamic(static_cast<Matrix3D*>(o)->recompose(argOr<std::vector<Vector3DPtr>>(a, 0, {}), argOr(a, 1, 1)));
  });
  c.method("transformVector", &Matrix3D::transformVector);
  c.method("deltaTransformVector", &Matrix3D::deltaTransformVector);
  c.methodFn("transformVectors", 2, [](rt::Object* o, rt::DynamicArgs a) {
    // The input is held in its own vector and the result in another, so a script may pass one list
    // for both.
    const std::vector<double> in = rt::numbersArg(a, 0, "transformVectors");
    rt::Array& out = rt::filledListArg(a, 1, "transformVectors");
    std::vector<double> v;
    static_cast<Matrix3D*>(o)->transformVectors(in, v);
    writeInto(out, v, 0, v.size());
    return rt::Dynamic();
  });
  c.fills({1});
  c.method("pointAt", &Matrix3D::pointAt);
  c.method("interpolateTo", &Matrix3D::interpolateTo);
  c.staticMethod("interpolate", &Matrix3D::interpolate);
}

}  // namespace nme::geom
