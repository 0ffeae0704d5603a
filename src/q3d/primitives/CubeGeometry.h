#pragma once

#include "q3d/primitives/PrimitiveBase.h"

namespace q3d::primitives {

// A box centred on the origin whose six faces are grids of segments, with
// one normal and tangent a face and no vertex shared between faces. The
// texture covers each face whole, or (tile6) the faces are laid out as a
// sheet of 3 x 2 tiles.
class CubeGeometry : public PrimitiveBase {
  QN_OBJECT(CubeGeometry)
 public:
  // Segment counts below 1 are refused (an nme Error); a fractional count
  // set later keeps its fraction.
  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_SIZE = 100;  // width, height and depth
  static constexpr int DEFAULT_SEGMENTS = 1;
  static constexpr bool DEFAULT_TILE6 = true;

  explicit CubeGeometry(double width = DEFAULT_SIZE, double height = DEFAULT_SIZE, double depth = DEFAULT_SIZE,
                        int segmentsW = DEFAULT_SEGMENTS, int segmentsH = DEFAULT_SEGMENTS,
                        int segmentsD = DEFAULT_SEGMENTS, bool tile6 = DEFAULT_TILE6);

  double get_width() const { return _width; }
  double set_width(double v);
  double get_height() const { return _height; }
  double set_height(double v);
  double get_depth() const { return _depth; }
  double set_depth(double v);
  bool get_tile6() const { return _tile6; }
  bool set_tile6(bool v);
  double get_segmentsW() const { return _segmentsW; }
  double set_segmentsW(double v);
  double get_segmentsH() const { return _segmentsH; }
  double set_segmentsH(double v);
  double get_segmentsD() const { return _segmentsD; }
  double set_segmentsD(double v);

  void buildGeometry(const CompactSubGeometryPtr& target) override;
  void buildUVs(const CompactSubGeometryPtr& target) override;
  void checkSize() const override;

 private:
  double setSegments(double& field, double v, const char* name);
  int numVertices() const;

  double _width;
  double _height;
  double _depth;
  bool _tile6;
  double _segmentsW;
  double _segmentsH;
  double _segmentsD;
};

}  // namespace q3d::primitives
