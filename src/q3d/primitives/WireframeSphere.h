#pragma once

#include "q3d/primitives/WireframePrimitiveBase.h"

namespace q3d::primitives {

// The rings and meridians of a sphere around y: segmentsW meridians and
// segmentsH divisions from pole to pole. The shape is read and written by
// name only (_radius, _segmentsW, _segmentsH); invalidateGeometry makes a
// write take effect.
class WireframeSphere : public WireframePrimitiveBase {
  QN_OBJECT(WireframeSphere)
 public:
  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_RADIUS = 50;
  static constexpr int DEFAULT_SEGMENTS_W = 16;
  static constexpr int DEFAULT_SEGMENTS_H = 12;

  explicit WireframeSphere(double radius = DEFAULT_RADIUS, int segmentsW = DEFAULT_SEGMENTS_W,
                           int segmentsH = DEFAULT_SEGMENTS_H, int color = DEFAULT_COLOR,
                           double thickness = DEFAULT_THICKNESS)
      : WireframePrimitiveBase(color, thickness), _segmentsW(segmentsW), _segmentsH(segmentsH), _radius(radius) {
    checkSize();
  }

  double get_radius() const { return _radius; }
  int get_segmentsW() const { return _segmentsW; }
  int get_segmentsH() const { return _segmentsH; }

  void buildGeometry() override;
  // Refuses segment counts (given or written by name) whose shape has more
  // segments than a wireframe holds.
  void checkSize() const;

  int _segmentsW;
  int _segmentsH;
  double _radius;
};

}  // namespace q3d::primitives
