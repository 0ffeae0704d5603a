/*
 * Builds a sphere in two passes over the same grid: buildGeometry writes positions, normals,
 * tangents and indices, and buildUVs writes the texture coordinates. Both walk ring by ring and
 * then along the ring, so the nth UV belongs to the nth vertex and the two loops must keep the
 * same order. Setters only store a value and mark what it affects as stale. Radius and axis leave
 * the UVs alone, while a segment count changes the number of vertices and so invalidates both.
 */
#include "q3d/primitives/SphereGeometry.h"

#include <cmath>
#include <numbers>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::primitives {

SphereGeometry::SphereGeometry(double radius, int segmentsW, int segmentsH, bool yUp)
    : _radius(radius), _segmentsW(segmentsW), _segmentsH(segmentsH), _yUp(yUp) {
  requireSegments(segmentsW, "segmentsW");
  requireSegments(segmentsH, "segmentsH");
  // Inside a constructor this virtual call runs this class's own version, whatever class derives
  // from it.
  checkSize();
}

void SphereGeometry::checkSize() const {
  requireSegments(_segmentsW, "segmentsW");
  requireSegments(_segmentsH, "segmentsH");
  // Taken as doubles so that the products cannot overflow an int: 65535 segments each way would
  // already mean 2^32 vertices.
  const double w = _segmentsW, h = _segmentsH;
  // The default 16 by 12 gives 17 * 13 = 221 vertices and 6 * 16 * 11 = 1056 indices. The index
  // formula must match the one in buildGeometry.
  requireSize("SphereGeometry", (w + 1) * (h + 1), h >= 2 ? 6 * w * (h - 1) : 3 * w);
}

double SphereGeometry::set_radius(double v) {
  _radius = v;
  invalidateGeometry();
  return v;
}

int SphereGeometry::set_segmentsW(int v) {
  requireSegments(v, "segmentsW");
  setChecked(_segmentsW, v);
  invalidateGeometry();
  invalidateUVs();
  return v;
}

int SphereGeometry::set_segmentsH(int v) {
  requireSegments(v, "segmentsH");
  setChecked(_segmentsH, v);
  invalidateGeometry();
  invalidateUVs();
  return v;
}

bool SphereGeometry::set_yUp(bool v) {
  _yUp = v;
  invalidateGeometry();
  return v;
}

void SphereGeometry::buildGeometry(const CompactSubGeometryPtr& targetPtr) {
  auto& target = rt::deref(targetPtr);
  checkSize();
  const int W = _segmentsW, H = _segmentsH;
  const double r = _radius, pi = std::numbers::pi;
  // Two triangles a cell, one in the cells that touch a pole.
  const int numIndices = H >= 2 ? 6 * W * (H - 1) : 3 * W;
  auto lists = geometryLists(target, numVertices(), numIndices);
  auto& v = lists.vertices;
  auto& idx = lists.indices;
  // Each vertex fills nine slots from the offset: position, normal, tangent. Strides and offsets
  // are counted in list values, not bytes.
  const std::size_t S = static_cast<std::size_t>(target.get_vertexStride());
  const std::size_t O = static_cast<std::size_t>(target.get_vertexOffset());
  std::size_t fi = 0;
  for (int j = 0; j <= H; ++j) {
    // Where ring j's first vertex starts in the list; with W = 16, ring 1 starts at vertex 17.
    const std::size_t ring = O + static_cast<std::size_t>(j) * static_cast<std::size_t>(W + 1) * S;
    const double theta = pi * j / H;
    // The sphere is computed around z, with ring 0 at z = -r. At the last ring sin(pi) is not
    // exactly 0 in floating point, so rho is tiny rather than zero there.
    const double z = -r * std::cos(theta), rho = r * std::sin(theta);
    for (int i = 0; i <= W; ++i) {
      const std::size_t p = ring + static_cast<std::size_t>(i) * S;
      const double phi = 2 * pi * i / W;
      const double x = rho * std::cos(phi), y = rho * std::sin(phi);
      // Scaling the position by this gives the unit normal, as the centre is the origin.
      const double normLen = 1 / std::sqrt(x * x + y * y + z * z);
      const double tanLen = std::sqrt(x * x + y * y);
      // The tangent runs along the ring, (-y, x) over its length. Near a pole that length
      // vanishes, so below 0.007 the fixed direction (1, 0, 0) replaces the division.
      const double q = tanLen > 0.007 ? x / tanLen : 0;
      // With yUp, (x, y, z) becomes (x, -z, y). This is a quarter turn about x and not a
      // mirroring, so the triangle winding below holds for both axes.
      const double c1 = _yUp ? -z : y, c2 = _yUp ? y : z;
      const double t1 = _yUp ? 0 : q, t2 = _yUp ? q : 0;
      if (i < W) {
        v[p] = x;
        v[p + 1] = c1;
        v[p + 2] = c2;
        v[p + 3] = x * normLen;
        v[p + 4] = c1 * normLen;
        v[p + 5] = c2 * normLen;
      } else {
        // The seam vertex repeats the ring's first one, normal included.
        for (std::size_t k = 0; k < 6; ++k) v[p + k] = v[ring + k];
      }
      v[p + 6] = tanLen > 0.007 ? -y / tanLen : 1;
      v[p + 7] = t1;
      v[p + 8] = t2;
      if (i > 0 && j > 0) {
        // The cell's corners: a is the current vertex, b the one before it, c and d those above b
        // and a. With W = 16, the first cell (j = 1, i = 1) has a = 18, b = 17, c = 0, d = 1.
        const auto a = static_cast<std::uint32_t>((W + 1) * j + i), b = a - 1;
        const auto c = static_cast<std::uint32_t>((W + 1) * (j - 1) + i - 1), d = c + 1;
        if (j == H) {
          // All vertices of the last pole coincide exactly.
          for (std::size_t k = 0; k < 3; ++k) v[p + k] = v[ring + k];
          idx[fi++] = a;
          idx[fi++] = c;
          idx[fi++] = d;
        } else {
          idx[fi++] = a;
          idx[fi++] = b;
          idx[fi++] = c;
          // In the first row c and d are both the pole, so this second triangle would have no
          // area.
          if (j > 1) {
            idx[fi++] = a;
            idx[fi++] = c;
            idx[fi++] = d;
          }
        }
      }
    }
  }
  commit(target, lists);
}

void SphereGeometry::buildUVs(const CompactSubGeometryPtr& targetPtr) {
  auto& target = rt::deref(targetPtr);
  checkSize();
  auto uv = uvWriter(target, numVertices());
  // The casts keep the division from truncating to 0. With the default 12 divisions, ring 3 gets v
  // = 0.25.
  for (int j = 0; j <= _segmentsH; ++j)
    for (int i = 0; i <= _segmentsW; ++i) uv.add(static_cast<double>(i) / _segmentsW, static_cast<double>(j) / _segmentsH);
  target.updateData(uv.list);
}

QN_REGISTER_CLASS(SphereGeometry, "q3d.primitives.SphereGeometry", PrimitiveBase) {
  // Defaults go in the constructor's parameter order. The properties below go through the setters,
  // so a write by name also marks the lists stale.
  c.ctor<double, int, int, bool>(SphereGeometry::DEFAULT_RADIUS, SphereGeometry::DEFAULT_SEGMENTS_W,
                                 SphereGeometry::DEFAULT_SEGMENTS_H, SphereGeometry::DEFAULT_Y_UP);
  c.prop("radius", &SphereGeometry::get_radius, &SphereGeometry::set_radius);
  c.prop("segmentsW", &SphereGeometry::get_segmentsW, &SphereGeometry::set_segmentsW);
  c.prop("segmentsH", &SphereGeometry::get_segmentsH, &SphereGeometry::set_segmentsH);
  c.prop("yUp", &SphereGeometry::get_yUp, &SphereGeometry::set_yUp);
}

}  // namespace q3d::primitives
