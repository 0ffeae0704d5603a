/*
 * Builds a box as three groups of two opposite faces, each face with its own vertices so that
 * normals and texture coordinates stay sharp at the edges. buildGeometry writes positions,
 * normals, tangents and indices; buildUVs fills in the texture coordinates separately. The two
 * must walk the groups and grid points in the same order, since a vertex and its coordinates are
 * matched only by position in the sequence. Setters just store a value and invalidate whichever
 * half depends on it.
 */
#include "q3d/primitives/CubeGeometry.h"

#include <array>
#include <cmath>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::primitives {

namespace {
// A fractional count lays out its whole steps only: every row of the grid
// has the same number of points, so the triangles meet their own face.
int whole(double count) { return static_cast<int>(std::floor(count)); }
}  // namespace

CubeGeometry::CubeGeometry(double width, double height, double depth, int segmentsW, int segmentsH, int segmentsD,
                           bool tile6)
    : _width(width), _height(height), _depth(depth), _tile6(tile6), _segmentsW(segmentsW), _segmentsH(segmentsH),
      _segmentsD(segmentsD) {
  requireSegments(segmentsW, "segmentsW");
  requireSegments(segmentsH, "segmentsH");
  requireSegments(segmentsD, "segmentsD");
  checkSize();
}

// The setters check one count at a time, so the totals of all three are checked here, and again
// before each build.
void CubeGeometry::checkSize() const {
  requireSegments(_segmentsW, "segmentsW");
  requireSegments(_segmentsH, "segmentsH");
  requireSegments(_segmentsD, "segmentsD");
  // Worked out in double, so that huge counts reach the size check as true totals instead of
  // overflowing int. numVertices uses int and is called after this check when building.
  const double w = std::floor(_segmentsW), h = std::floor(_segmentsH), d = std::floor(_segmentsD);
  requireSize("CubeGeometry", 2 * ((w + 1) * (h + 1) + (w + 1) * (d + 1) + (h + 1) * (d + 1)),
              12 * (w * h + w * d + h * d));
}

double CubeGeometry::set_width(double v) {
  _width = v;
  invalidateGeometry();
  return v;
}

double CubeGeometry::set_height(double v) {
  _height = v;
  invalidateGeometry();
  return v;
}

double CubeGeometry::set_depth(double v) {
  _depth = v;
  invalidateGeometry();
  return v;
}

// Tiling affects only the texture coordinates, so positions and indices are kept.
bool CubeGeometry::set_tile6(bool v) {
  _tile6 = v;
  invalidateUVs();
  return v;
}

// The count is checked before it is stored. Both halves are invalidated because the number of
// vertices changes, and the coordinates must match it.
double CubeGeometry::setSegments(double& field, double v, const char* name) {
  requireSegments(v, name);
  setChecked(field, v);
  invalidateGeometry();
  invalidateUVs();
  return v;
}

double CubeGeometry::set_segmentsW(double v) { return setSegments(_segmentsW, v, "segmentsW"); }
double CubeGeometry::set_segmentsH(double v) { return setSegments(_segmentsH, v, "segmentsH"); }
double CubeGeometry::set_segmentsD(double v) { return setSegments(_segmentsD, v, "segmentsD"); }

// Counts the grid points of the three face pairs. One segment each way gives 2 × (4 + 4 + 4) = 24:
// four corners for each of six faces.
int CubeGeometry::numVertices() const {
  const int w = whole(_segmentsW), h = whole(_segmentsH), d = whole(_segmentsD);
  return 2 * ((w + 1) * (h + 1) + (w + 1) * (d + 1) + (h + 1) * (d + 1));
}

void CubeGeometry::buildGeometry(const CompactSubGeometryPtr& targetPtr) {
  auto& target = rt::deref(targetPtr);
  checkSize();
  const int sW = whole(_segmentsW), sH = whole(_segmentsH), sD = whole(_segmentsD);
  auto lists = geometryLists(target, numVertices(), 12 * (sW * sH + sW * sD + sH * sD));
  auto& v = lists.vertices;
  auto& idx = lists.indices;
  const std::size_t stride = static_cast<std::size_t>(target.get_vertexStride());
  // vi counts values in the interleaved list, starting at the target's offset; fi counts indices.
  std::size_t vi = static_cast<std::size_t>(target.get_vertexOffset()), fi = 0;
  const double hw = _width * 0.5, hh = _height * 0.5, hd = _depth * 0.5;
  // Steps divide by the unrounded count. A width of 100 with 2.5 segments steps by 40, so the
  // points lie at -50, -10 and 30.
  const double dw = _width / _segmentsW, dh = _height / _segmentsH, dd = _depth / _segmentsD;
  auto put = [&](std::size_t p, std::initializer_list<double> values) {
    for (double x : values) v[p++] = x;
  };
  // One group of two opposite faces: `write` stores the pair of vertices of
  // grid point (i, j); the triangles follow the pairs' order.
  auto group = [&](int outer, int inner, std::uint32_t base, auto write) {
    // Points per inner row, which is the distance in vertex pairs between grid neighbours along i.
    const int n = inner + 1;
    for (int i = 0; i <= outer; ++i) {
      for (int j = 0; j <= inner; ++j) {
        write(i, j, vi, vi + stride);
        vi += 2 * stride;
        // The first row and column have no earlier neighbours to close a quad with.
        if (i == 0 || j == 0) continue;
        // Vertices alternate between the two faces, hence the factor 2: even offsets are the first
        // face, odd ones its opposite. With one segment and base 0, tl = 0 and tr = 4, giving 0,
        // 2, 6, 0, 6, 4 and then 5, 7, 3, 5, 3, 1. The second face runs the other way round
        // because it looks in the opposite direction.
        const auto tl = static_cast<std::uint32_t>(2 * ((i - 1) * n + (j - 1))) + base;
        const auto tr = static_cast<std::uint32_t>(2 * (i * n + (j - 1))) + base;
        for (std::uint32_t k : {tl, tl + 2, tr + 2, tl, tr + 2, tr, tr + 1, tr + 3, tl + 3, tr + 1, tl + 3, tl + 1})
          idx[fi++] = k;
      }
    }
  };
  // The faces at -depth/2 and +depth/2. Each vertex gets nine values: position, normal and
  // tangent.
  group(sW, sH, 0, [&](int i, int j, std::size_t p, std::size_t q) {
    const double a = i * dw - hw, b = j * dh - hh;
    put(p, {a, b, -hd, 0, 0, -1, 1, 0, 0});
    put(q, {a, b, hd, 0, 0, 1, -1, 0, 0});
  });
  // Each later group's indices start after the vertices of the groups before it: 8 and then 16
  // with one segment each way.
  const auto topBase = static_cast<std::uint32_t>(2 * (sW + 1) * (sH + 1));
  group(sW, sD, topBase, [&](int i, int j, std::size_t p, std::size_t q) {
    const double a = i * dw - hw, c = j * dd - hd;
    put(p, {a, hh, c, 0, 1, 0, 1, 0, 0});
    put(q, {a, -hh, c, 0, -1, 0, 1, 0, 0});
  });
  const auto sideBase = topBase + static_cast<std::uint32_t>(2 * (sW + 1) * (sD + 1));
  group(sD, sH, sideBase, [&](int i, int j, std::size_t p, std::size_t q) {
    // Depth runs from front to back here, from +hd down to -hd, unlike the other groups, which
    // climb from the negative side.
    const double b = j * dh - hh, e = hd - i * dd;
    put(p, {-hw, b, e, -1, 0, 0, 0, 0, -1});
    put(q, {hw, b, e, 1, 0, 0, 0, 0, 1});
  });
  commit(target, lists);
}

// Repeats the group order and loops of buildGeometry, adding two coordinate pairs per grid point,
// one for each face of the pair.
void CubeGeometry::buildUVs(const CompactSubGeometryPtr& targetPtr) {
  auto& target = rt::deref(targetPtr);
  checkSize();
  auto uv = uvWriter(target, numVertices());
  // With tile6 the texture is a sheet of three columns and two rows, one cell per face; us and vs
  // are the offsets of one column and one row. Otherwise the offsets are 0 and each face spans the
  // whole texture.
  const double us = _tile6 ? 1.0 / 3 : 0, vs = _tile6 ? 0.5 : 0;
  const double U = _tile6 ? 1.0 / 3 : 1, V = _tile6 ? 0.5 : 1;
  // Stores the two faces' (u, v) of each grid point of a group.
  auto group = [&](int outer, int inner, double du, double dv, auto coords) {
    for (int i = 0; i <= outer; ++i) {
      for (int j = 0; j <= inner; ++j) {
        const auto [u1, v1, u2, v2] = coords(i * du, j * dv);
        uv.add(u1, v1);
        uv.add(u2, v2);
      }
    }
  };
  const int sW = whole(_segmentsW), sH = whole(_segmentsH), sD = whole(_segmentsD);
  // With tile6, the first face takes the middle column with v from 0.5 to 1, the second the last
  // column with v from 0 to 0.5. The second runs u backwards so its picture is not mirrored: at iu
  // = 0 it starts at 1/3 + 2/3 = 1.
  group(sW, sH, U / _segmentsW, V / _segmentsH, [&](double iu, double jv) {
    return std::array<double, 4>{us + iu, vs + (V - jv), (U - iu) + 2 * us, V - jv};
  });
  group(sW, sD, U / _segmentsW, V / _segmentsD,
        [&](double iu, double jv) { return std::array<double, 4>{us + iu, V - jv, iu, jv}; });
  // The side faces take the first and last columns, both with v from 0.5 to 1 when tiled, which
  // leaves no cell used twice.
  group(sD, sH, U / _segmentsD, V / _segmentsH, [&](double iu, double jv) {
    return std::array<double, 4>{iu, (V - jv) + vs, (U - iu) + 2 * us, (V - jv) + vs};
  });
  target.updateData(uv.list);
}

QN_REGISTER_CLASS(CubeGeometry, "q3d.primitives.CubeGeometry", PrimitiveBase) {
  // The constructor takes whole segment counts, while the segment setters registered below accept
  // fractions.
  c.ctor<double, double, double, int, int, int, bool>(CubeGeometry::DEFAULT_SIZE, CubeGeometry::DEFAULT_SIZE,
                                                      CubeGeometry::DEFAULT_SIZE, CubeGeometry::DEFAULT_SEGMENTS,
                                                      CubeGeometry::DEFAULT_SEGMENTS, CubeGeometry::DEFAULT_SEGMENTS,
                                                      CubeGeometry::DEFAULT_TILE6);
  c.prop("width", &CubeGeometry::get_width, &CubeGeometry::set_width);
  c.prop("height", &CubeGeometry::get_height, &CubeGeometry::set_height);
  c.prop("depth", &CubeGeometry::get_depth, &CubeGeometry::set_depth);
  c.prop("tile6", &CubeGeometry::get_tile6, &CubeGeometry::set_tile6);
  c.prop("segmentsW", &CubeGeometry::get_segmentsW, &CubeGeometry::set_segmentsW);
  c.prop("segmentsH", &CubeGeometry::get_segmentsH, &CubeGeometry::set_segmentsH);
  c.prop("segmentsD", &CubeGeometry::get_segmentsD, &CubeGeometry::set_segmentsD);
}

}  // namespace q3d::primitives
