/*
 * Builds a flat grid of quads, row by row, and its texture coordinates in the same vertex order.
 * With two sides, each grid point yields a front and a back vertex next to each other, so sides()
 * scales the counts, the index arithmetic and the UV loop alike. Setters only store and mark
 * stale; those that can raise the vertex count also test the size first.
 */
#include "q3d/primitives/PlaneGeometry.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::primitives {

PlaneGeometry::PlaneGeometry(double width, double height, int segmentsW, int segmentsH, bool yUp, bool doubleSided)
    : _segmentsW(segmentsW), _segmentsH(segmentsH), _yUp(yUp), _width(width), _height(height), _doubleSided(doubleSided) {
  requireSegments(segmentsW, "segmentsW");
  requireSegments(segmentsH, "segmentsH");
  checkSize();
}

void PlaneGeometry::checkSize() const {
  requireSegments(_segmentsW, "segmentsW");
  requireSegments(_segmentsH, "segmentsH");
  const double w = _segmentsW, h = _segmentsH, m = sides();
  requireSize("PlaneGeometry", (w + 1) * (h + 1) * m, w * h * 6 * m);
}

int PlaneGeometry::set_segmentsW(int v) {
  requireSegments(v, "segmentsW");
  setChecked(_segmentsW, v);
  invalidateGeometry();
  invalidateUVs();
  return v;
}

int PlaneGeometry::set_segmentsH(int v) {
  requireSegments(v, "segmentsH");
  setChecked(_segmentsH, v);
  invalidateGeometry();
  invalidateUVs();
  return v;
}

bool PlaneGeometry::set_yUp(bool v) {
  _yUp = v;
  invalidateGeometry();
  return v;
}

bool PlaneGeometry::set_doubleSided(bool v) {
  // Doubling the sides doubles both lists, hence the checked set. The UV flag is left alone
  // because geometryLists raises it when the vertex count differs at the next build.
  setChecked(_doubleSided, v);
  invalidateGeometry();
  return v;
}

double PlaneGeometry::set_width(double v) {
  _width = v;
  invalidateGeometry();
  return v;
}

double PlaneGeometry::set_height(double v) {
  _height = v;
  invalidateGeometry();
  return v;
}

void PlaneGeometry::buildGeometry(const CompactSubGeometryPtr& targetPtr) {
  auto& target = rt::deref(targetPtr);
  checkSize();
  const int sW = _segmentsW, sH = _segmentsH, m = sides(), tw = sW + 1;
  auto lists = geometryLists(target, numVertices(), sW * sH * 6 * m);
  auto& v = lists.vertices;
  auto& idx = lists.indices;
  const std::size_t stride = static_cast<std::size_t>(target.get_vertexStride());
  // Only nine values are written per record, starting at the vertex offset, so texture coordinates
  // elsewhere in a reused list survive a change of width, height or axis.
  std::size_t p = static_cast<std::size_t>(target.get_vertexOffset()), fi = 0;
  const double nz = _yUp ? 0 : -1, ny = _yUp ? 1 : 0;
  for (int yi = 0; yi <= sH; ++yi) {
    for (int xi = 0; xi <= sW; ++xi) {
      // Width 100 with 4 segments gives x = -50, -25, 0, 25, 50.
      const double x = (static_cast<double>(xi) / sW - 0.5) * _width;
      const double y = (static_cast<double>(yi) / sH - 0.5) * _height;
      const double front[9] = {x, _yUp ? 0 : y, _yUp ? y : 0, 0, ny, nz, 1, 0, 0};
      for (std::size_t k = 0; k < 9; ++k) v[p + k] = front[k];
      p += stride;
      if (_doubleSided) {
        // Same position, with normal and tangent negated.
        const double back[9] = {front[0], front[1], front[2], 0, -ny, -nz, -1, 0, 0};
        for (std::size_t k = 0; k < 9; ++k) v[p + k] = back[k];
        p += stride;
      }
      // Points in the last column or row have no quad beyond them; their vertices are already
      // written by now.
      if (xi == sW || yi == sH) continue;
      const auto base = static_cast<std::uint32_t>(xi + yi * tw), M = static_cast<std::uint32_t>(m),
                 w = static_cast<std::uint32_t>(tw);
      // Multiplying by M skips the back vertices. A single quad gives 0, 2, 3, 0, 3, 1 with one
      // side and 0, 4, 6, 0, 6, 2 with two.
      for (std::uint32_t k : {base * M, (base + w) * M, (base + w + 1) * M, base * M, (base + w + 1) * M, (base + 1) * M})
        idx[fi++] = k;
      if (_doubleSided) {
        // The + 1 picks the back copies, wound the opposite way: 7, 5, 1, 3, 7, 1 for a single
        // quad.
        for (std::uint32_t k : {(base + w + 1) * M + 1, (base + w) * M + 1, base * M + 1, (base + 1) * M + 1,
                                (base + w + 1) * M + 1, base * M + 1})
          idx[fi++] = k;
      }
    }
  }
  commit(target, lists);
}

void PlaneGeometry::buildUVs(const CompactSubGeometryPtr& targetPtr) {
  auto& target = rt::deref(targetPtr);
  checkSize();
  auto uv = uvWriter(target, numVertices());
  // The side loop gives front and back the same coordinates, in the order buildGeometry
  // interleaves them. v runs from 1 in the first row to 0 in the last.
  for (int yi = 0; yi <= _segmentsH; ++yi)
    for (int xi = 0; xi <= _segmentsW; ++xi)
      for (int side = 0; side < sides(); ++side)
        uv.add(static_cast<double>(xi) / _segmentsW, 1 - static_cast<double>(yi) / _segmentsH);
  target.updateData(uv.list);
}

QN_REGISTER_CLASS(PlaneGeometry, "q3d.primitives.PlaneGeometry", PrimitiveBase) {
  c.ctor<double, double, int, int, bool, bool>(PlaneGeometry::DEFAULT_SIZE, PlaneGeometry::DEFAULT_SIZE,
                                               PlaneGeometry::DEFAULT_SEGMENTS, PlaneGeometry::DEFAULT_SEGMENTS,
                                               PlaneGeometry::DEFAULT_Y_UP, PlaneGeometry::DEFAULT_DOUBLE_SIDED);
  c.prop("segmentsW", &PlaneGeometry::get_segmentsW, &PlaneGeometry::set_segmentsW);
  c.prop("segmentsH", &PlaneGeometry::get_segmentsH, &PlaneGeometry::set_segmentsH);
  c.prop("yUp", &PlaneGeometry::get_yUp, &PlaneGeometry::set_yUp);
  c.prop("doubleSided", &PlaneGeometry::get_doubleSided, &PlaneGeometry::set_doubleSided);
  c.prop("width", &PlaneGeometry::get_width, &PlaneGeometry::set_width);
  c.prop("height", &PlaneGeometry::get_height, &PlaneGeometry::set_height);
}

}  // namespace q3d::primitives
