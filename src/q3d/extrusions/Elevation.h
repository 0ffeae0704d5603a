#pragma once

#include <memory>

#include "nme/display/BitmapData.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/entities/Mesh.h"

namespace q3d::extrusions {

// A terrain mesh: a grid of (segmentsW + 1) x (segmentsH + 1) vertices in
// the x-z plane, centred on the origin, whose heights are the blue channel
// of a height map (kept within minElevation..maxElevation, 255 standing for
// `height`). The image's top row lies at z = +depth/2. Setters only store
// and flag; buildGeometry and buildUVs rebuild. getHeightAt reads the map
// (or its smoothed copy) at once with the present parameters; positions
// beyond the terrain read its nearest edge.
class Elevation : public entities::Mesh {
  QN_OBJECT(Elevation)
 public:
  using BitmapDataPtr = nme::display::BitmapDataPtr;

  static constexpr double DEFAULT_WIDTH = 1000;
  static constexpr double DEFAULT_HEIGHT = 100;
  static constexpr double DEFAULT_DEPTH = 1000;
  static constexpr int DEFAULT_SEGMENTS = 30;  // segmentsW and segmentsH
  static constexpr int DEFAULT_MAX_ELEVATION = 255;

  // A null height map fails (null object); segment counts below 1 are
  // refused (an nme Error).
  Elevation(const MaterialPtr& material, const BitmapDataPtr& heightMap, double width = DEFAULT_WIDTH,
            double height = DEFAULT_HEIGHT, double depth = DEFAULT_DEPTH, int segmentsW = DEFAULT_SEGMENTS,
            int segmentsH = DEFAULT_SEGMENTS, int maxElevation = DEFAULT_MAX_ELEVATION, int minElevation = 0,
            bool smoothMap = false);

  double getHeightAt(double x, double z);
  // A new smoothed copy of the height map, from then on the one getHeightAt
  // reads.
  BitmapDataPtr generateSmoothedHeightMap();
  const BitmapDataPtr& get_smoothedHeightMap() const { return _smoothedHeightMap; }

  void buildGeometry();
  void buildUVs();
  void invalidateGeometry();
  void invalidateUVs() { _uvDirty = true; }

  int get_minElevation() const { return _minElevation; }
  int set_minElevation(int v);
  int get_maxElevation() const { return _maxElevation; }
  int set_maxElevation(int v);
  int get_segmentsH() const { return _segmentsH; }
  int set_segmentsH(int v);
  double get_width() const { return _width; }
  double set_width(double v);
  double get_height() const { return _height; }
  double set_height(double v) { return _height = v; }
  double get_depth() const { return _depth; }
  double set_depth(double v);

  int _segmentsW;
  int _segmentsH;
  double _width;
  double _height;
  double _depth;
  BitmapDataPtr _heightMap;
  BitmapDataPtr _smoothedHeightMap;
  BitmapDataPtr _activeMap;
  int _minElevation;
  int _maxElevation;
  bool _geomDirty = true;
  bool _uvDirty = true;
  core::base::SubGeometryPtr _subGeometry;

 private:
  // The blue value of a pixel, kept within the elevations; a position
  // outside the map reads its nearest edge pixel.
  int sample(const nme::display::BitmapData& map, int x, int y) const;
};

using ElevationPtr = std::shared_ptr<Elevation>;

}  // namespace q3d::extrusions
