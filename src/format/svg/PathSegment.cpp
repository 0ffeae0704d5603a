/*
 * Draws the base segment as a move that opens a subpath, and registers what the segment kinds
 * share. Drawing runs through the context: it maps the end point, and the result goes to the
 * graphics target.
 */
#include "format/svg/PathSegment.h"

#include "format/gfx/Gfx.h"
#include "format/svg/RenderContext.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace format::svg {

void PathSegment::toGfx(gfx::Gfx& gfx, RenderContext& context) {
  context.setLast(x, y);
  // Copied from the mapped point, so setLast has to run first; the subpath start is kept in output
  // coordinates.
  context.firstX = context.lastX;
  context.firstY = context.lastY;
  gfx.moveTo(context.lastX, context.lastY);
}

QN_REGISTER_CLASS(PathSegment, "format.svg.PathSegment", rt::Object) {
  c.ctor<double, double>();
  c.field("x", &PathSegment::x);
  c.field("y", &PathSegment::y);
  c.staticField("MOVE", &PathSegment::MOVE);
  c.staticField("DRAW", &PathSegment::DRAW);
  c.staticField("CURVE", &PathSegment::CURVE);
  c.staticField("CUBIC", &PathSegment::CUBIC);
  c.staticField("ARC", &PathSegment::ARC);
  c.method("getType", &PathSegment::getType);
  c.method("prevX", &PathSegment::prevX);
  c.method("prevY", &PathSegment::prevY);
  c.method("prevCX", &PathSegment::prevCX);
  c.method("prevCY", &PathSegment::prevCY);
  // Wrapped by hand because toGfx takes references, while a script passes shared pointers.
  c.methodFn("toGfx", 2, [](rt::Object* self, rt::DynamicArgs args) {
    auto gfx = rt::argAt<std::shared_ptr<gfx::Gfx>>(args, 0);
    auto context = rt::argAt<std::shared_ptr<RenderContext>>(args, 1);
    static_cast<PathSegment*>(self)->toGfx(rt::deref(gfx), rt::deref(context));
    return rt::Dynamic();
  });
}

}  // namespace format::svg
