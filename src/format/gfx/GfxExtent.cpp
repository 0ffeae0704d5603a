/*
 * Grows one rectangle to cover every point it is given, starting from a zero-sized one at the
 * first.
 */
#include "format/gfx/GfxExtent.h"

#include "rt/Bind.h"

namespace format::gfx {

void GfxExtent::curveTo(double cx, double cy, double x, double y) {
  addExtent(cx, cy);
  addExtent(x, y);
}

void GfxExtent::addExtent(double x, double y) {
  if (!extent) {
    extent = std::make_shared<nme::geom::Rectangle>(x, y, 0, 0);
    return;
  }
  nme::geom::Rectangle& r = *extent;
  if (r.x > x) {
    // Widening before moving keeps the right edge: x 10, width 5 and a point at 4 give x 4, width
    // 11.
    r.width += r.x - x;
    r.x = x;
  }
  if (r.x + r.width < x) r.width = x - r.x;
  if (r.y > y) {
    r.height += r.y - y;
    r.y = y;
  }
  if (r.y + r.height < y) r.height = y - r.y;
}

QN_REGISTER_CLASS(GfxExtent, "format.gfx.GfxExtent", Gfx) {
  c.ctor<>();
  c.field("extent", &GfxExtent::extent);
  c.method("addExtent", &GfxExtent::addExtent);
}

}  // namespace format::gfx
