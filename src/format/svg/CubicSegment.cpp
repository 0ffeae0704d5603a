/*
 * Approximates a cubic by four quadratics whose joints lie on the curve at a quarter, half and
 * three quarters of its parameter. The same split serves drawing, on transformed points, and
 * toQuadratics, on the segment's own coordinates.
 */
#include "format/svg/CubicSegment.h"

#include "format/gfx/Gfx.h"
#include "format/svg/RenderContext.h"
#include "rt/Bind.h"

namespace format::svg {

namespace {

struct Axis {
  double c1, a1, c2, a2, c3, a3, c4, p3;
};

// Works on one coordinate, as x and y are independent. Each joint is the midpoint of the controls
// beside it, so neighbouring pieces share a tangent there. For 0, 0, 8, 8 the controls are 0, 2.5,
// 5.5, 8 and the joints 1.25, 4, 6.75.
Axis splitAxis(double p0, double p1, double p2, double p3) {
  auto interp = [](double a, double b, double t) { return a + (b - a) * t; };
  double pa = interp(p0, p1, 0.75);
  double pb = interp(p3, p2, 0.75);
  double d = (p3 - p0) * 0.0625;
  double c1 = interp(p0, p1, 0.375);
  double c2 = interp(pa, pb, 0.375) - d;
  double c3 = interp(pb, pa, 0.375) + d;
  double c4 = interp(p3, p2, 0.375);
  return {c1, (c1 + c2) * 0.5, c2, (pa + pb) * 0.5, c3, (c3 + c4) * 0.5, c4, p3};
}

}  // namespace

CubicSegment::Pieces CubicSegment::split(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                                         double y3) {
  Axis ax = splitAxis(x0, x1, x2, x3);
  Axis ay = splitAxis(y0, y1, y2, y3);
  return {ax.c1, ay.c1, ax.a1, ay.a1, ax.c2, ay.c2, ax.a2, ay.a2,
          ax.c3, ay.c3, ax.a3, ay.a3, ax.c4, ay.c4, ax.p3, ay.p3};
}

void CubicSegment::toGfx(gfx::Gfx& gfx, RenderContext& context) {
  // The start must be read before setLast replaces it with this segment's end.
  double x0 = context.lastX, y0 = context.lastY;
  double x1 = context.transX(cx1, cy1), y1 = context.transY(cx1, cy1);
  double x2 = context.transX(cx2, cy2), y2 = context.transY(cx2, cy2);
  context.setLast(x, y);
  Pieces p = split(x0, y0, x1, y1, x2, y2, context.lastX, context.lastY);
  for (int i = 0; i < 16; i += 4) gfx.curveTo(p[i], p[i + 1], p[i + 2], p[i + 3]);
}

// A segment does not store its own start, so the caller passes the end of the one before.
std::vector<QuadraticSegmentPtr> CubicSegment::toQuadratics(double sx, double sy) {
  Pieces p = split(sx, sy, cx1, cy1, cx2, cy2, x, y);
  std::vector<QuadraticSegmentPtr> out;
  out.reserve(4);
  for (int i = 0; i < 16; i += 4) out.push_back(std::make_shared<QuadraticSegment>(p[i], p[i + 1], p[i + 2], p[i + 3]));
  return out;
}

QN_REGISTER_CLASS(CubicSegment, "format.svg.CubicSegment", PathSegment) {
  c.ctor<double, double, double, double, double, double>();
  c.field("cx1", &CubicSegment::cx1);
  c.field("cy1", &CubicSegment::cy1);
  c.field("cx2", &CubicSegment::cx2);
  c.field("cy2", &CubicSegment::cy2);
  c.method("toQuadratics", &CubicSegment::toQuadratics);
  c.method("Interp", &CubicSegment::Interp);
}

}  // namespace format::svg
