/*
 * Draws a straight line by first recording the end point in the context, then using the position
 * read back from it.
 */
#include "format/svg/DrawSegment.h"

#include "format/gfx/Gfx.h"
#include "format/svg/RenderContext.h"
#include "rt/Bind.h"

namespace format::svg {

void DrawSegment::toGfx(gfx::Gfx& gfx, RenderContext& context) {
  context.setLast(x, y);
  gfx.lineTo(context.lastX, context.lastY);
}

QN_REGISTER_CLASS(DrawSegment, "format.svg.DrawSegment", PathSegment) { c.ctor<double, double>(); }

}  // namespace format::svg
