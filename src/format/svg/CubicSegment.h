#pragma once

#include <array>
#include <memory>
#include <vector>

#include "format/svg/PathSegment.h"
#include "format/svg/QuadraticSegment.h"

namespace format::svg {

// A cubic curve. The drawing interface has no cubic command, so it is drawn
// as four quadratic pieces, without a subdivision test.
class CubicSegment : public PathSegment {
  QN_OBJECT(CubicSegment)
 public:
  CubicSegment(double cx1, double cy1, double cx2, double cy2, double x, double y)
      : PathSegment(x, y), cx1(cx1), cy1(cy1), cx2(cx2), cy2(cy2) {}

  int getType() override { return CUBIC; }
  double prevCX() override { return cx2; }
  double prevCY() override { return cy2; }
  void toGfx(gfx::Gfx& gfx, RenderContext& context) override;

  // The four quadratic pieces in user coordinates, starting at (sx, sy).
  std::vector<QuadraticSegmentPtr> toQuadratics(double sx, double sy);
  double Interp(double a, double b, double t) const { return a + (b - a) * t; }

  double cx1;
  double cy1;
  double cx2;
  double cy2;

  // Control and end of each piece, x then y: c1 a1 c2 a2 c3 a3 c4 p3.
  using Pieces = std::array<double, 16>;
  static Pieces split(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
};

}  // namespace format::svg
