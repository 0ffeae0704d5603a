#pragma once

#include "format/svg/PathSegment.h"

namespace format::svg {

// A straight line to the end point.
class DrawSegment : public PathSegment {
  QN_OBJECT(DrawSegment)
 public:
  DrawSegment(double x, double y) : PathSegment(x, y) {}

  int getType() override { return DRAW; }
  void toGfx(gfx::Gfx& gfx, RenderContext& context) override;
};

}  // namespace format::svg
