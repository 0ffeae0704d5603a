#pragma once

#include "q3d/primitives/PrimitiveBase.h"

namespace q3d::primitives {

// A flat grid centred on the origin, in the xz plane facing +y (yUp) or in
// the xy plane facing -z; double-sided, every vertex is followed by a copy
// facing the other way, with its own triangles.
class PlaneGeometry : public PrimitiveBase {
  QN_OBJECT(PlaneGeometry)
 public:
  // Segment counts below 1 are refused (an nme Error).
  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_SIZE = 100;  // width and height
  static constexpr int DEFAULT_SEGMENTS = 1;
  static constexpr bool DEFAULT_Y_UP = true;
  static constexpr bool DEFAULT_DOUBLE_SIDED = false;

  explicit PlaneGeometry(double width = DEFAULT_SIZE, double height = DEFAULT_SIZE, int segmentsW = DEFAULT_SEGMENTS,
                         int segmentsH = DEFAULT_SEGMENTS, bool yUp = DEFAULT_Y_UP,
                         bool doubleSided = DEFAULT_DOUBLE_SIDED);

  int get_segmentsW() const { return _segmentsW; }
  int set_segmentsW(int v);
  int get_segmentsH() const { return _segmentsH; }
  int set_segmentsH(int v);
  bool get_yUp() const { return _yUp; }
  bool set_yUp(bool v);
  bool get_doubleSided() const { return _doubleSided; }
  bool set_doubleSided(bool v);
  double get_width() const { return _width; }
  double set_width(double v);
  double get_height() const { return _height; }
  double set_height(double v);

  void buildGeometry(const CompactSubGeometryPtr& target) override;
  void buildUVs(const CompactSubGeometryPtr& target) override;
  void checkSize() const override;

 private:
  int sides() const { return _doubleSided ? 2 : 1; }
  int numVertices() const { return (_segmentsW + 1) * (_segmentsH + 1) * sides(); }

  int _segmentsW;
  int _segmentsH;
  bool _yUp;
  double _width;
  double _height;
  bool _doubleSided;
};

}  // namespace q3d::primitives
