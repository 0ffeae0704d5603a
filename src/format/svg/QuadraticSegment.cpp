/*
 * Draws a quadratic curve through the context's transform and registers its control point for
 * scripts.
 */
#include "format/svg/QuadraticSegment.h"

#include "format/gfx/Gfx.h"
#include "format/svg/RenderContext.h"
#include "rt/Bind.h"

namespace format::svg {

void QuadraticSegment::toGfx(gfx::Gfx& gfx, RenderContext& context) {
  context.setLast(x, y);
  // The end was mapped by setLast above; only the control point is mapped here.
  gfx.curveTo(context.transX(cx, cy), context.transY(cx, cy), context.lastX, context.lastY);
}

QN_REGISTER_CLASS(QuadraticSegment, "format.svg.QuadraticSegment", PathSegment) {
  c.ctor<double, double, double, double>();
  c.field("cx", &QuadraticSegment::cx);
  c.field("cy", &QuadraticSegment::cy);
}

}  // namespace format::svg
