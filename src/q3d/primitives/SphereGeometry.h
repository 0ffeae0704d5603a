#pragma once

#include "q3d/primitives/PrimitiveBase.h"

namespace q3d::primitives {

// A latitude-longitude sphere: segmentsH + 1 rings from pole to pole, each
// of segmentsW + 1 vertices, the last repeating the first so that u can
// reach 1. The pole axis is y (ring 0 at +y) or, without yUp, z (ring 0 at
// -z).
class SphereGeometry : public PrimitiveBase {
  QN_OBJECT(SphereGeometry)
 public:
  // Segment counts below 1 are refused (an nme Error).
  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_RADIUS = 50;
  static constexpr int DEFAULT_SEGMENTS_W = 16;
  static constexpr int DEFAULT_SEGMENTS_H = 12;
  static constexpr bool DEFAULT_Y_UP = true;

  explicit SphereGeometry(double radius = DEFAULT_RADIUS, int segmentsW = DEFAULT_SEGMENTS_W,
                          int segmentsH = DEFAULT_SEGMENTS_H, bool yUp = DEFAULT_Y_UP);

  double get_radius() const { return _radius; }
  double set_radius(double v);
  int get_segmentsW() const { return _segmentsW; }
  int set_segmentsW(int v);
  int get_segmentsH() const { return _segmentsH; }
  int set_segmentsH(int v);
  bool get_yUp() const { return _yUp; }
  bool set_yUp(bool v);

  void buildGeometry(const CompactSubGeometryPtr& target) override;
  void buildUVs(const CompactSubGeometryPtr& target) override;
  void checkSize() const override;

 private:
  int numVertices() const { return (_segmentsH + 1) * (_segmentsW + 1); }

  double _radius;
  int _segmentsW;
  int _segmentsH;
  bool _yUp;
};

}  // namespace q3d::primitives
