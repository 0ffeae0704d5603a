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
  explicit WireframeSphere(double radius = 50, int segmentsW = 16, int segmentsH = 12, int color = 0xFFFFFF,
                           double thickness = 1)
      : WireframePrimitiveBase(color, thickness), _segmentsW(segmentsW), _segmentsH(segmentsH), _radius(radius) {}

  double get_radius() const { return _radius; }
  int get_segmentsW() const { return _segmentsW; }
  int get_segmentsH() const { return _segmentsH; }

  void buildGeometry() override;

  int _segmentsW;
  int _segmentsH;
  double _radius;
};

}  // namespace q3d::primitives
