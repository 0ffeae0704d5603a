/*
 * Builds a terrain mesh from a height map, with one vertex per grid corner. The constructor checks
 * the grid, then fills a single sub-geometry; the setters here only mark data as stale. Mesh,
 * smoothing and height queries all read pixels through one sampler and so obey the same elevation
 * limits. Smoothing makes a second map that height queries then use, while the vertices still come
 * from the first map.
 */
#include "q3d/extrusions/Elevation.h"

#include <algorithm>

#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/materials/MaterialBase.h"
#include "q3d/primitives/PrimitiveBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Std.h"

namespace q3d::extrusions {

using primitives::PrimitiveBase;

namespace {
// A grid of that many segments, refused before its lists are sized.
void requireGrid(int segmentsW, int segmentsH) {
  // Doubles keep the products from overflowing int: 65535 by 65535 segments already make 2^32
  // vertices.
  const double w = segmentsW, h = segmentsH;
  PrimitiveBase::requireSize("Elevation", (w + 1) * (h + 1), 6 * w * h);
}
}  // namespace

Elevation::Elevation(const MaterialPtr& material, const BitmapDataPtr& heightMap, double width, double height,
                     double depth, int segmentsW, int segmentsH, int maxElevation, int minElevation, bool smoothMap)
    : Mesh(std::make_shared<core::base::Geometry>(), material),
      _segmentsW(segmentsW),
      _segmentsH(segmentsH),
      _width(width),
      _height(height),
      _depth(depth),
      _heightMap(heightMap),
      _activeMap(heightMap),
      _minElevation(minElevation),
      _maxElevation(maxElevation),
      _subGeometry(std::make_shared<core::base::SubGeometry>()) {
  PrimitiveBase::requireSegments(segmentsW, "segmentsW");
  PrimitiveBase::requireSegments(segmentsH, "segmentsH");
  requireGrid(segmentsW, segmentsH);
  rt::deref(get_geometry()).addSubGeometry(_subGeometry);
  buildUVs();
  buildGeometry();
  if (smoothMap) generateSmoothedHeightMap();
}

// Reads the lowest 8 bits of a pixel and holds them within the elevation limits: with a maximum of
// 180, a pixel of 200 gives 180. Coordinates outside the map take the nearest edge pixel, so
// callers need not check them. The inner max keeps clamp's bounds in order for a map without
// pixels.
int Elevation::sample(const nme::display::BitmapData& map, int x, int y) const {
  x = std::clamp(x, 0, std::max(0, map.get_width() - 1));
  y = std::clamp(y, 0, std::max(0, map.get_height() - 1));
  const int b = static_cast<int>(map.getPixel(x, y) & 0xFF);
  if (b > _maxElevation) return _maxElevation;
  if (b < _minElevation) return _minElevation;
  return b;
}

void Elevation::buildGeometry() {
  const nme::display::BitmapData& map = rt::deref(_heightMap);
  const int tw = _segmentsW + 1;
  const int numVertices = tw * (_segmentsH + 1);
  // The last column must land on the last pixel, hence the minus one: 101 pixels and 10 segments
  // give a step of 10, so column 3 reads pixel 30.
  const double uDiv = (map.get_width() - 1.0) / _segmentsW;
  const double vDiv = (map.get_height() - 1.0) / _segmentsH;
  core::base::FloatList vertices = _subGeometry->get_vertexData();
  core::base::IndexList indices = _subGeometry->get_indexData();
  if (numVertices != _subGeometry->get_numVertices() || !vertices || !indices) {
    vertices = std::make_shared<std::vector<double>>(static_cast<std::size_t>(numVertices) * 3);
    indices = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(_segmentsW) * _segmentsH * 6);
  }
  std::vector<double>& v = *vertices;
  std::vector<std::uint32_t>& idx = *indices;
  // An equal vertex count doesn't ensure an equal index count: 1 by 5 and 2 by 3 segments both
  // have 12 vertices, but need 30 and 36 indices.
  idx.resize(static_cast<std::size_t>(_segmentsW) * _segmentsH * 6);
  std::size_t vi = 0, ii = 0;
  for (int zi = 0; zi <= _segmentsH; ++zi)
    for (int xi = 0; xi <= _segmentsW; ++xi) {
      // Map rows run against z: the first grid row, at z = -_depth / 2, reads the bottom row of
      // the map.
      const int u = rt::Std::toInt(xi * uDiv), w = rt::Std::toInt((_segmentsH - zi) * vDiv);
      v[vi++] = (static_cast<double>(xi) / _segmentsW - 0.5) * _width;
      v[vi++] = sample(map, u, w) / 255.0 * _height;
      v[vi++] = (static_cast<double>(zi) / _segmentsH - 0.5) * _depth;
      // The last column and row start no cell. With 2 segments across, a row has 3 vertices, and
      // the first cell gives the triangles 0, 3, 4 and 0, 4, 1.
      if (xi < _segmentsW && zi < _segmentsH) {
        const auto base = static_cast<std::uint32_t>(xi + zi * tw), row = static_cast<std::uint32_t>(tw);
        for (std::uint32_t i : {base, base + row, base + row + 1, base, base + row + 1, base + 1}) idx[ii++] = i;
      }
    }
  _subGeometry->set_autoDeriveVertexNormals(true);
  _subGeometry->set_autoDeriveVertexTangents(true);
  _subGeometry->updateVertexData(vertices);
  _subGeometry->updateIndexData(indices);
}

// Writes one pair per vertex in the same row order as buildGeometry, so the two must change
// together. The second value falls as z rises, matching the flipped map rows: with 4 segments, the
// second row gets 0.75.
void Elevation::buildUVs() {
  const std::size_t count = static_cast<std::size_t>(_segmentsH + 1) * (_segmentsW + 1) * 2;
  core::base::FloatList uvs = _subGeometry->get_UVData();
  if (!uvs || uvs->size() != count) uvs = std::make_shared<std::vector<double>>(count);
  std::size_t i = 0;
  for (int yi = 0; yi <= _segmentsH; ++yi)
    for (int xi = 0; xi <= _segmentsW; ++xi) {
      (*uvs)[i++] = static_cast<double>(xi) / _segmentsW;
      (*uvs)[i++] = 1 - static_cast<double>(yi) / _segmentsH;
    }
  _subGeometry->updateUVData(uvs);
}

// Reverses the vertex placement to find the pixel for a local x and z. With a width of 1000 and
// 101 pixels, x = 250 gives (0.25 + 0.5) * 100 = 75. Points off the terrain get the edge height,
// and nothing is interpolated.
double Elevation::getHeightAt(double x, double z) {
  const nme::display::BitmapData& map = rt::deref(_activeMap);
  const int u = rt::Std::toInt((x / _width + 0.5) * (map.get_width() - 1));
  const int v = rt::Std::toInt((0.5 - z / _depth) * (map.get_height() - 1));
  return sample(map, u, v) / 255.0 * _height;
}

// Splits the map into blocks of _segmentsW by _segmentsH pixels and blends each block's four
// corner samples across it. The earlier smoothed map is disposed, so a caller must not go on using
// it.
Elevation::BitmapDataPtr Elevation::generateSmoothedHeightMap() {
  const nme::display::BitmapData& map = rt::deref(_heightMap);
  if (_smoothedHeightMap) _smoothedHeightMap->dispose();
  const int w = map.get_width(), h = map.get_height();
  auto smoothed = std::make_shared<nme::display::BitmapData>(w, h, false, 0);
  smoothed->lock();
  const double stepW = 1.0 / _segmentsW, stepH = 1.0 / _segmentsH;
  for (int i = 0; i <= w; i += _segmentsW) {
    const int lx = i + _segmentsW < w ? i + _segmentsW : w - 1;
    int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    for (int j = 0; j <= h; j += _segmentsH) {
      const int ly = j + _segmentsH < h ? j + _segmentsH : h - 1;
      if (j == 0) {
        p1 = sample(map, i, 0);
        p2 = sample(map, lx, 0);
      } else {
        // The block below begins at this one's lower corners, so they are taken over before p3 and
        // p4 are read anew.
        p1 = p4;
        p2 = p3;
      }
      p3 = sample(map, lx, ly);
      p4 = sample(map, i, ly);
      for (int k = 0; k < _segmentsW; ++k) {
        const double a = k * stepW;
        // A quarter of the way across, upper corners of 100 and 180 give a top of 75 + 45 = 120.
        const double top = (1 - a) * p1 + a * p2, bottom = (1 - a) * p4 + a * p3;
        // Blocks at the right and lower edges reach past the map: only the
        // pixels inside it are written.
        if (i + k >= w) break;
        for (int l = 0; l < _segmentsH && j + l < h; ++l) {
          const double c = l * stepH;
          const auto g = static_cast<std::uint32_t>(rt::Std::toInt((1 - c) * top) + rt::Std::toInt(c * bottom));
          // Grey fills all three channels, so the sampler finds g in the lowest one.
          smoothed->setPixel(i + k, j + l, g | g << 8 | g << 16);
        }
      }
    }
  }
  smoothed->unlock();
  _smoothedHeightMap = smoothed;
  _activeMap = smoothed;
  return smoothed;
}

void Elevation::invalidateGeometry() {
  _geomDirty = true;
  invalidateBounds();
}

int Elevation::set_minElevation(int v) {
  if (v != _minElevation) {
    _minElevation = v;
    invalidateGeometry();
  }
  return v;
}

int Elevation::set_maxElevation(int v) {
  if (v != _maxElevation) {
    _maxElevation = v;
    invalidateGeometry();
  }
  return v;
}

// Both checks come before the assignment, so a refused count leaves the old one in place. The UVs
// go stale too, as the number of vertex rows changes.
int Elevation::set_segmentsH(int v) {
  PrimitiveBase::requireSegments(v, "segmentsH");
  requireGrid(_segmentsW, v);
  _segmentsH = v;
  invalidateGeometry();
  invalidateUVs();
  return v;
}

// The UVs are fractions of the grid, so a new width leaves them valid.
double Elevation::set_width(double v) {
  _width = v;
  invalidateGeometry();
  return v;
}

double Elevation::set_depth(double v) {
  _depth = v;
  invalidateGeometry();
  return v;
}

QN_REGISTER_CLASS(Elevation, "q3d.extrusions.Elevation", entities::Mesh) {
  c.ctor<Elevation::MaterialPtr, Elevation::BitmapDataPtr, double, double, double, int, int, int, int, bool>(
      Elevation::DEFAULT_WIDTH, Elevation::DEFAULT_HEIGHT, Elevation::DEFAULT_DEPTH, Elevation::DEFAULT_SEGMENTS,
      Elevation::DEFAULT_SEGMENTS, Elevation::DEFAULT_MAX_ELEVATION, rt::declared, rt::declared);
  c.prop("minElevation", &Elevation::get_minElevation, &Elevation::set_minElevation);
  c.prop("maxElevation", &Elevation::get_maxElevation, &Elevation::set_maxElevation);
  c.prop("segmentsH", &Elevation::get_segmentsH, &Elevation::set_segmentsH);
  c.prop("width", &Elevation::get_width, &Elevation::set_width);
  c.prop("height", &Elevation::get_height, &Elevation::set_height);
  c.prop("depth", &Elevation::get_depth, &Elevation::set_depth);
  c.prop("smoothedHeightMap", &Elevation::get_smoothedHeightMap);
  c.method("getHeightAt", &Elevation::getHeightAt);
  c.method("generateSmoothedHeightMap", &Elevation::generateSmoothedHeightMap);
  c.method("buildGeometry", &Elevation::buildGeometry);
  c.method("buildUVs", &Elevation::buildUVs);
  c.method("invalidateGeometry", &Elevation::invalidateGeometry);
  c.method("invalidateUVs", &Elevation::invalidateUVs);
  // The segment counts get no setter here; a new row count has to pass the checks in
  // set_segmentsH.
  c.prop("_segmentsW", [](Elevation* e) { return e->_segmentsW; });
  c.prop("_segmentsH", [](Elevation* e) { return e->_segmentsH; });
  c.field("_width", &Elevation::_width);
  c.field("_height", &Elevation::_height);
  c.field("_depth", &Elevation::_depth);
  c.field("_heightMap", &Elevation::_heightMap);
  c.prop("_smoothedHeightMap", [](Elevation* e) { return e->_smoothedHeightMap; });
  c.field("_activeMap", &Elevation::_activeMap);
  c.field("_minElevation", &Elevation::_minElevation);
  c.field("_maxElevation", &Elevation::_maxElevation);
  c.field("_geomDirty", &Elevation::_geomDirty);
  c.field("_uvDirty", &Elevation::_uvDirty);
  c.prop("_subGeometry", [](Elevation* e) { return e->_subGeometry; });
}

}  // namespace q3d::extrusions
