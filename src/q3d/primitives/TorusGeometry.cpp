/*
 * Builds a torus by sweeping rows around the tube and, within each row, columns around the ring.
 * buildGeometry starts _writer on fresh lists, feeds it through addVertex and
 * addTriangleClockWise, then commits the result; buildUVs repeats the same walk so that the nth UV
 * fits the nth vertex. Radii and axis only invalidate the geometry, while segment counts
 * invalidate the UVs too.
 */
#include "q3d/primitives/TorusGeometry.h"

#include <cmath>
#include <numbers>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::primitives {

TorusGeometry::TorusGeometry(double radius, double tubeRadius, int segmentsR, int segmentsT, bool yUp)
    : _radius(radius), _tubeRadius(tubeRadius), _segmentsR(segmentsR), _segmentsT(segmentsT), _yUp(yUp) {
  requireSegments(segmentsR, "segmentsR");
  requireSegments(segmentsT, "segmentsT");
  checkSize();
}

void TorusGeometry::checkSize() const {
  requireSegments(_segmentsR, "segmentsR");
  requireSegments(_segmentsT, "segmentsT");
  // Doubles keep the products from overflowing an int before they are checked. The default 16 by 8
  // gives 17 * 9 = 153 vertices and 768 indices.
  const double r = _segmentsR, t = _segmentsT;
  requireSize("TorusGeometry", (r + 1) * (t + 1), 6 * r * t);
}

double TorusGeometry::set_radius(double v) {
  _radius = v;
  invalidateGeometry();
  return v;
}

double TorusGeometry::set_tubeRadius(double v) {
  _tubeRadius = v;
  invalidateGeometry();
  return v;
}

int TorusGeometry::set_segmentsR(int v) {
  requireSegments(v, "segmentsR");
  setChecked(_segmentsR, v);
  invalidateGeometry();
  invalidateUVs();
  return v;
}

int TorusGeometry::set_segmentsT(int v) {
  requireSegments(v, "segmentsT");
  setChecked(_segmentsT, v);
  invalidateGeometry();
  invalidateUVs();
  return v;
}

bool TorusGeometry::set_yUp(bool v) {
  _yUp = v;
  invalidateGeometry();
  return v;
}

void TorusGeometry::addVertex(double px, double py, double pz, double nx, double ny, double nz, double tx, double ty,
                              double tz) {
  // Writes wherever _writer currently stands, so it belongs inside a build, after buildGeometry
  // has started the writer.
  _writer.addVertex(px, py, pz, nx, ny, nz, tx, ty, tz);
}

void TorusGeometry::addTriangleClockWise(int a, int b, int c) { _writer.addTriangle(a, b, c); }

void TorusGeometry::buildGeometry(const CompactSubGeometryPtr& targetPtr) {
  auto& target = rt::deref(targetPtr);
  checkSize();
  const int R = _segmentsR, T = _segmentsT;
  const double r = _radius, t = _tubeRadius;
  auto lists = geometryLists(target, numVertices(), 6 * R * T);
  // Must come before the first addVertex, which has no list of its own to write to.
  _writer.start(lists, target);
  const double dR = 2 * std::numbers::pi / R, dT = 2 * std::numbers::pi / T;
  // Read back by index for the seam, so growth of the list does not matter.
  const auto& v = lists.vertices;
  for (int j = 0; j <= T; ++j) {
    // Taken before the row adds anything, so it marks the row's first vertex, which the last
    // column copies from.
    const std::size_t start = _writer.at(_writer.nextVertexIndex);
    // length is the part of the normal that lies in the ring's plane: 1 at the outer edge (j = 0),
    // negative on the side facing the hole.
    const double beta = j * dT, length = std::cos(beta), nz = std::sin(beta);
    for (int i = 0; i <= R; ++i) {
      const double alpha = i * dR;
      const double nx = length * std::cos(alpha), ny = length * std::sin(alpha);
      // A point on the centre circle plus the tube radius along the normal.
      const double x = r * std::cos(alpha) + t * nx, y = r * std::sin(alpha) + t * ny;
      // The last row and column meet the first ones exactly.
      const double z = j == T ? 0 : t * nz;
      const double a1 = length > 0 ? nx / length : x / r, a2 = length > 0 ? ny / length : y / r;
      // The same quarter turn about x as the normal gets below, (x, y, z) to (x, -z, y); it keeps
      // the winding unchanged.
      double p2 = _yUp ? -z : y, p3 = _yUp ? y : z;
      // sin(2 * pi) is not exactly 0 in floating point, so the seam would show a hairline gap. x
      // needs no copy, since the cosine there rounds to exactly 1.
      if (i == R) {
        p2 = v[start + 1];
        p3 = v[start + 2];
      }
      if (_yUp)
        addVertex(x, p2, p3, nx, -nz, ny, -a2, 0, a1);
      else
        addVertex(x, p2, p3, nx, ny, nz, -a2, a1, 0);
      if (i > 0 && j > 0) {
        // addVertex has already advanced the index, so the current vertex is one less. With R =
        // 16, the first cell has a = 18, b = 17, c = 0, d = 1; the two triangles share the edge
        // from a to c.
        const int a = _writer.nextVertexIndex - 1, b = a - 1, c = b - R - 1, d = a - R - 1;
        addTriangleClockWise(a, b, c);
        addTriangleClockWise(a, c, d);
      }
    }
  }
  commit(target, lists);
}

void TorusGeometry::buildUVs(const CompactSubGeometryPtr& targetPtr) {
  auto& target = rt::deref(targetPtr);
  checkSize();
  auto uv = uvWriter(target, numVertices());
  // u runs around the ring and v around the tube, both from 0 to 1; with the defaults, i = 4 gives
  // u = 0.25 and j = 2 gives v = 0.25.
  for (int j = 0; j <= _segmentsT; ++j)
    for (int i = 0; i <= _segmentsR; ++i) uv.add(static_cast<double>(i) / _segmentsR, static_cast<double>(j) / _segmentsT);
  target.updateData(uv.list);
}

QN_REGISTER_CLASS(TorusGeometry, "q3d.primitives.TorusGeometry", PrimitiveBase) {
  using G = TorusGeometry;
  // The order is ring radius, tube radius, the two segment counts, then the axis, as in the
  // constructor.
  c.ctor<double, double, int, int, bool>(G::DEFAULT_RADIUS, G::DEFAULT_RADIUS, G::DEFAULT_SEGMENTS_R,
                                         G::DEFAULT_SEGMENTS_T, G::DEFAULT_Y_UP);
  c.prop("radius", &TorusGeometry::get_radius, &TorusGeometry::set_radius);
  c.prop("tubeRadius", &TorusGeometry::get_tubeRadius, &TorusGeometry::set_tubeRadius);
  c.prop("segmentsR", &TorusGeometry::get_segmentsR, &TorusGeometry::set_segmentsR);
  c.prop("segmentsT", &TorusGeometry::get_segmentsT, &TorusGeometry::set_segmentsT);
  c.prop("yUp", &TorusGeometry::get_yUp, &TorusGeometry::set_yUp);
  c.method("addTriangleClockWise", &TorusGeometry::addTriangleClockWise);
  c.method("addVertex", &TorusGeometry::addVertex);
}

}  // namespace q3d::primitives
