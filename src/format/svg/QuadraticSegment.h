/*
 * Carries a quadratic curve's control point next to the end point held by the base class.
 */
#pragma once

#include <memory>

#include "format/svg/PathSegment.h"

namespace format::svg {

// A quadratic curve through the control point (cx, cy).
class QuadraticSegment : public PathSegment {
  QN_OBJECT(QuadraticSegment)
 public:
  QuadraticSegment(double cx, double cy, double x, double y) : PathSegment(x, y), cx(cx), cy(cy) {}

  int getType() override { return CURVE; }
  // Overrides the base, which answers the end point, so that a following smooth curve mirrors the
  // real control point.
  double prevCX() override { return cx; }
  double prevCY() override { return cy; }
  void toGfx(gfx::Gfx& gfx, RenderContext& context) override;

  double cx;
  double cy;
};

using QuadraticSegmentPtr = std::shared_ptr<QuadraticSegment>;

}  // namespace format::svg
