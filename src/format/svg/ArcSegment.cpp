/*
 * Flattens an elliptical arc into lines. It finds the ellipse's centre and swept angle in the
 * path's own coordinates, then folds the context's matrix into the ellipse's axes so that each
 * point comes out already mapped.
 */
#include "format/svg/ArcSegment.h"

#include <cmath>
#include <numbers>

#include "format/gfx/Gfx.h"
#include "format/svg/RenderContext.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace format::svg {

// Endpoint to centre parameterisation as the SVG implementation notes give it.
void ArcSegment::toGfx(gfx::Gfx& gfx, RenderContext& context) {
  // An arc that ends where it starts draws nothing and leaves the context's last point alone.
  if (x1 == x && y1 == y) return;
  context.setLast(x, y);
  if (rx == 0 || ry == 0) {
    gfx.lineTo(context.lastX, context.lastY);
    return;
  }
  rx = std::abs(rx);
  ry = std::abs(ry);

  constexpr double pi = std::numbers::pi;
  double p = phi * pi / 180;
  double cosP = std::cos(p), sinP = std::sin(p);
  double dx = (x1 - x) / 2, dy = (y1 - y) / 2;
  double xp = cosP * dx + sinP * dy;
  double yp = -sinP * dx + cosP * dy;

  // Radii too small for the chord grow until the ellipse just reaches both
  // ends; left as they are, the arc would miss its ends and jump to them.
  double erx = rx, ery = ry;
  double lambda = (xp * xp) / (erx * erx) + (yp * yp) / (ery * ery);
  if (lambda > 1) {
    // For example, a chord of 10 with both radii 4 gives lambda 25/16, so k is 1.25 and the radii
    // become 5.
    double k = std::sqrt(lambda);
    erx *= k;
    ery *= k;
  }

  double rx2 = erx * erx, ry2 = ery * ery;
  double s = (rx2 * ry2 - rx2 * yp * yp - ry2 * xp * xp) / (rx2 * yp * yp + ry2 * xp * xp);
  // Rounding can push this just below zero; the centre is then the chord's midpoint.
  if (s < 0) {
    s = 0;
  } else {
    s = std::sqrt(s);
    // Two centres fit the chord; the flags choose between them.
    if (fA == fS) s = -s;
  }
  double kxp = s * erx * yp / ery;
  double kyp = -s * ery * xp / erx;
  double kx = cosP * kxp - sinP * kyp + (x1 + x) / 2;
  double ky = sinP * kxp + cosP * kyp + (y1 + y) / 2;

  double theta = std::atan2((yp - kyp) / ery, (xp - kxp) / erx);
  double dTheta = std::atan2((-yp - kyp) / ery, (-xp - kxp) / erx) - theta;
  // A whole turn is added or removed so that the sign follows fS: -90 degrees with fS set becomes
  // 270.
  if (fS && dTheta < 0) dTheta += 2 * pi;
  if (!fS && dTheta > 0) dTheta -= 2 * pi;

  const nme::geom::Matrix& m = rt::deref(context.matrix);
  double exx = erx * cosP, exy = erx * sinP;
  double eyx = -ery * sinP, eyy = ery * cosP;
  double ax = m.a * exx + m.c * exy, bx = m.a * eyx + m.c * eyy, ox = m.a * kx + m.c * ky + m.tx;
  double ay = m.b * exx + m.d * exy, by = m.b * eyx + m.d * eyy, oy = m.b * kx + m.d * ky + m.ty;

  // A quarter turn of an unscaled unit circle gives 1.571 * 1.414 * 5, about 11 steps.
  double steps = std::floor(std::abs(dTheta) * std::sqrt(ax * ax + bx * bx + ay * ay + by * by) * 5 + 0.5);
  // NaN (from NaN input) draws no intermediate point.
  int n = steps > MAX_STEPS ? MAX_STEPS : steps > 2 ? static_cast<int>(steps) : 0;
  if (n > 2) {
    double d = dTheta / n;
    for (int k = 0; k <= n - 3; ++k) {
      double t = theta + k * d;
      double ct = std::cos(t), st = std::sin(t);
      gfx.lineTo(ax * ct + bx * st + ox, ay * ct + by * st + oy);
    }
  }
  gfx.lineTo(context.lastX, context.lastY);
}

QN_REGISTER_CLASS(ArcSegment, "format.svg.ArcSegment", PathSegment) {
  c.ctor<double, double, double, double, double, bool, bool, double, double>();
  c.field("x1", &ArcSegment::x1);
  c.field("y1", &ArcSegment::y1);
  c.field("rx", &ArcSegment::rx);
  c.field("ry", &ArcSegment::ry);
  c.field("phi", &ArcSegment::phi);
  c.field("fA", &ArcSegment::fA);
  c.field("fS", &ArcSegment::fS);
}

}  // namespace format::svg
