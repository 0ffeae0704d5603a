/*
 * Builds a cylinder, cone or truncated cone into a target sub-geometry in two passes, positions
 * with triangles and then texture coordinates. Both passes walk the vertices in the same order
 * (top cap, bottom cap, side), so the nth coordinate pair belongs to the nth vertex. topCap,
 * bottomCap and _surfaceClosed decide which parts exist, and the size check, the counts and both
 * builders must agree on them. Setters store a parameter and mark data stale; the vertices
 * themselves are computed later, through the shared _writer.
 */
#include "q3d/primitives/CylinderGeometry.h"

#include <cmath>
#include <numbers>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::primitives {

CylinderGeometry::CylinderGeometry(double topRadius, double bottomRadius, double height, int segmentsW, int segmentsH,
                                   bool topClosed, bool bottomClosed, bool surfaceClosed, bool yUp)
    : _topRadius(topRadius), _bottomRadius(bottomRadius), _height(height), _segmentsW(segmentsW),
      _segmentsH(segmentsH), _topClosed(topClosed), _bottomClosed(bottomClosed), _surfaceClosed(surfaceClosed),
      _yUp(yUp) {
  requireSegments(segmentsW, "segmentsW");
  requireSegments(segmentsH, "segmentsH");
  checkSize();
}

// The sums repeat numVertices and 3 * numTriangles in doubles, so a large product reaches the
// limit test unwrapped. With the defaults (16 by 1 segments, two caps) the side has 2 * 17 = 34
// vertices and each cap 34, 102 in all, with 3 * (32 + 32) = 192 indices.
void CylinderGeometry::checkSize() const {
  requireSegments(_segmentsW, "segmentsW");
  requireSegments(_segmentsH, "segmentsH");
  const double w = _segmentsW, h = _segmentsH, caps = (topCap() ? 1 : 0) + (bottomCap() ? 1 : 0);
  const double surface = _surfaceClosed ? 1 : 0;
  requireSize("CylinderGeometry", surface * (h + 1) * (w + 1) + caps * 2 * (w + 1), 3 * (surface * 2 * w * h + caps * w));
}

// Marks only the geometry stale. Setting a radius to 0 or opening a cap changes the vertex count,
// and geometryLists then makes the UVs stale as well: the default shape drops from 102 to 68
// vertices when topRadius becomes 0. The size is not tested here but at the start of the build.
double CylinderGeometry::setShape(double& field, double v) {
  field = v;
  invalidateGeometry();
  return v;
}

bool CylinderGeometry::setShape(bool& field, bool v) {
  field = v;
  invalidateGeometry();
  return v;
}

double CylinderGeometry::set_topRadius(double v) { return setShape(_topRadius, v); }
double CylinderGeometry::set_bottomRadius(double v) { return setShape(_bottomRadius, v); }
double CylinderGeometry::set_height(double v) { return setShape(_height, v); }
bool CylinderGeometry::set_topClosed(bool v) { return setShape(_topClosed, v); }
bool CylinderGeometry::set_bottomClosed(bool v) { return setShape(_bottomClosed, v); }
bool CylinderGeometry::set_yUp(bool v) { return setShape(_yUp, v); }

int CylinderGeometry::set_segmentsW(int v) {
  requireSegments(v, "segmentsW");
  // A refused count throws here with the old one restored, before either flag is set. UVs go stale
  // too because u is divided by this count.
  setChecked(_segmentsW, v);
  invalidateGeometry();
  invalidateUVs();
  return v;
}

int CylinderGeometry::set_segmentsH(int v) {
  requireSegments(v, "segmentsH");
  setChecked(_segmentsH, v);
  invalidateGeometry();
  invalidateUVs();
  return v;
}

// A cap takes two rings because the centre is repeated for each rim vertex. Any change here must
// be matched in checkSize and in the loops of both builders.
int CylinderGeometry::numVertices() const {
  const int ring = _segmentsW + 1;
  return (_surfaceClosed ? (_segmentsH + 1) * ring : 0) + (topCap() ? 2 * ring : 0) + (bottomCap() ? 2 * ring : 0);
}

int CylinderGeometry::numTriangles() const {
  return (_surfaceClosed ? 2 * _segmentsW * _segmentsH : 0) + (topCap() ? _segmentsW : 0) +
         (bottomCap() ? _segmentsW : 0);
}

void CylinderGeometry::addVertex(double px, double py, double pz, double nx, double ny, double nz, double tx,
                                 double ty, double tz) {
  _writer.addVertex(px, py, pz, nx, ny, nz, tx, ty, tz);
}

void CylinderGeometry::addTriangleClockWise(int a, int b, int c) { _writer.addTriangle(a, b, c); }

void CylinderGeometry::buildGeometry(const CompactSubGeometryPtr& targetPtr) {
  auto& target = rt::deref(targetPtr);
  checkSize();
  const int sW = _segmentsW, sH = _segmentsH;
  const double h = _height, delta = 2 * std::numbers::pi / sW;
  auto lists = geometryLists(target, numVertices(), 3 * numTriangles());
  _writer.start(lists, target);
  const auto& v = lists.vertices;
  // A cap: a centre copy and a rim vertex a segment; the last rim vertex
  // lies on the first one again.
  auto cap = [&](double radius, double z, double normalSign, bool top) {
    // The cap's first vertex is a centre copy, so its first rim vertex is one further on.
    const std::size_t firstRim = _writer.at(_writer.nextVertexIndex + 1);
    for (int i = 0; i <= sW; ++i) {
      // The top cap faces +y when y is up and -z otherwise, since the top then lies at z = -h / 2;
      // the bottom cap is the opposite.
      const double ny = _yUp ? normalSign : 0, nz = _yUp ? 0 : -normalSign;
      if (_yUp)
        addVertex(0, -z, 0, 0, ny, 0, 1, 0, 0);
      else
        addVertex(0, 0, z, 0, 0, nz, 1, 0, 0);
      const double x = radius * std::cos(i * delta), y = radius * std::sin(i * delta);
      double px = x, py = _yUp ? -z : y, pz = _yUp ? y : z;
      // cos and sin of a full turn are not exactly those of 0, so the closing vertex copies the
      // first rim position to leave no crack.
      if (i == sW) {
        px = v[firstRim];
        py = v[firstRim + 1];
        pz = v[firstRim + 2];
      }
      addVertex(px, py, pz, 0, ny, nz, 1, 0, 0);
      if (i > 0) {
        // After this pair, n - 1 is the new rim vertex, n - 2 its centre and n - 3 the previous
        // rim vertex. The bottom cap reverses the order because it faces the other way.
        const int n = _writer.nextVertexIndex;
        if (top)
          addTriangleClockWise(n - 1, n - 3, n - 2);
        else
          addTriangleClockWise(n - 2, n - 3, n - 1);
      }
    }
  };
  if (topCap()) cap(_topRadius, -0.5 * h, 1, true);
  if (bottomCap()) cap(_bottomRadius, 0.5 * h, -1, false);
  if (_surfaceClosed) {
    // The outward normal of a side running from the top radius to the
    // bottom radius: (cos, elev, sin) made unit length, elev the radius
    // gained per unit of height downwards; the tangent runs with u.
    const double elev = (_bottomRadius - _topRadius) / h;
    const double len = std::sqrt(1 + elev * elev);
    const double radial = 1 / len, axial = elev / len;
    for (int j = 0; j <= sH; ++j) {
      const double t = static_cast<double>(j) / sH;
      const double radius = _topRadius - (_topRadius - _bottomRadius) * t;
      const double z = h * -0.5 + t * h;
      const std::size_t first = _writer.at(_writer.nextVertexIndex);
      for (int i = 0; i <= sW; ++i) {
        const double c = std::cos(i * delta), s = std::sin(i * delta);
        double px = radius * c, py = _yUp ? -z : radius * s, pz = _yUp ? radius * s : z;
        // The seam vertex repeats the ring's first position exactly but stays a vertex of its own,
        // as it needs u = 1 where the first has u = 0.
        if (i == sW) {
          px = v[first];
          py = v[first + 1];
          pz = v[first + 2];
        }
        if (_yUp)
          addVertex(px, py, pz, radial * c, axial, radial * s, -s, 0, c);
        else
          addVertex(px, py, pz, radial * c, radial * s, -axial, -s, c, 0);
        if (j > 0 && i > 0) {
          // A ring holds sW + 1 vertices, so cc and d are b and a one ring earlier. With sW = 16
          // and no caps, the first quad has n = 19, giving a = 18, b = 17, cc = 0 and d = 1. The
          // first ring and first column have no earlier neighbours and add no triangles.
          const int n = _writer.nextVertexIndex, a = n - 1, b = n - 2, cc = n - sW - 3, d = n - sW - 2;
          addTriangleClockWise(a, b, cc);
          addTriangleClockWise(a, cc, d);
        }
      }
    }
  }
  commit(target, lists);
}

void CylinderGeometry::buildUVs(const CompactSubGeometryPtr& targetPtr) {
  auto& target = rt::deref(targetPtr);
  checkSize();
  auto uv = uvWriter(target, numVertices());
  const int sW = _segmentsW, sH = _segmentsH;
  const double delta = 2 * std::numbers::pi / sW;
  // The caps map onto the disc of radius 0.5 around the texture's centre,
  // the top one mirrored in u.
  auto cap = [&](double mirror) {
    // Centre and rim alternate as in buildGeometry's caps; another order would put coordinates on
    // the wrong vertices.
    for (int i = 0; i <= sW; ++i) {
      uv.add(0.5, 0.5);
      uv.add(0.5 + mirror * 0.5 * std::cos(i * delta), 0.5 * std::sin(i * delta) + 0.5);
    }
  };
  if (topCap()) cap(-1);
  if (bottomCap()) cap(1);
  if (_surfaceClosed) {
    for (int j = 0; j <= sH; ++j)
      for (int i = 0; i <= sW; ++i) uv.add(static_cast<double>(i) / sW, static_cast<double>(j) / sH);
  }
  target.updateData(uv.list);
}

QN_REGISTER_CLASS(CylinderGeometry, "q3d.primitives.CylinderGeometry", PrimitiveBase) {
  using C = CylinderGeometry;
  c.ctor<double, double, double, int, int, bool, bool, bool, bool>(
      C::DEFAULT_RADIUS, C::DEFAULT_RADIUS, C::DEFAULT_HEIGHT, C::DEFAULT_SEGMENTS_W, C::DEFAULT_SEGMENTS_H,
      C::DEFAULT_CLOSED, C::DEFAULT_CLOSED, C::DEFAULT_CLOSED, C::DEFAULT_Y_UP);
  c.prop("topRadius", &CylinderGeometry::get_topRadius, &CylinderGeometry::set_topRadius);
  c.prop("bottomRadius", &CylinderGeometry::get_bottomRadius, &CylinderGeometry::set_bottomRadius);
  c.prop("height", &CylinderGeometry::get_height, &CylinderGeometry::set_height);
  c.prop("segmentsW", &CylinderGeometry::get_segmentsW, &CylinderGeometry::set_segmentsW);
  c.prop("segmentsH", &CylinderGeometry::get_segmentsH, &CylinderGeometry::set_segmentsH);
  c.prop("topClosed", &CylinderGeometry::get_topClosed, &CylinderGeometry::set_topClosed);
  c.prop("bottomClosed", &CylinderGeometry::get_bottomClosed, &CylinderGeometry::set_bottomClosed);
  c.prop("yUp", &CylinderGeometry::get_yUp, &CylinderGeometry::set_yUp);
  // Registered with a getter alone: whether the side exists is settled in the constructor.
  c.prop("surfaceClosed", &CylinderGeometry::get_surfaceClosed);
  c.method("addTriangleClockWise", &CylinderGeometry::addTriangleClockWise);
  c.method("addVertex", &CylinderGeometry::addVertex);
}

}  // namespace q3d::primitives
