/*
 * Draws a ring sector as one closed, filled outline made of quadratic curves. update clears the
 * previous shape and builds the new one from the radii and colour stored by the constructor, so
 * the owner only passes fresh angles.
 */
#include "ui/throbber/ArcThrobber.h"

#include <cmath>
#include <numbers>

#include "rt/Bind.h"

namespace ui::throbber {

// Degrees per radian: dividing by it turns degrees into radians.
const double ArcThrobber::RAD = 180 / std::numbers::pi;
const double ArcThrobber::RAD180 = std::numbers::pi;

ArcThrobber::ArcThrobber(double outerRadius, double innerRadius, int color)
    : _outerRadius(outerRadius), _innerRadius(innerRadius), _color(color) {
  _g = get_graphics();
  _center = _outerRadius * 0.5;
}

void ArcThrobber::update(double startAngle, double sweepAngle) {
  _g->clear();
  // Angles that are no finite numbers give no shape (nor a segment count).
  if (sweepAngle == 0 || !std::isfinite(startAngle) || !std::isfinite(sweepAngle)) return;
  const double turn = 2 * RAD180;
  double s = startAngle / RAD;
  double a = sweepAngle / RAD;
  // fmod keeps the sign, so a sweep of -450 degrees becomes -90, while 360 or more is held at one
  // full turn.
  a = a >= turn ? turn : std::fmod(a, turn);
  // Ten segments per half turn keep a segment within 18 degrees: a sweep of 100 gives 5.56,
  // rounded up to 6. For -100, ceil rounds towards zero to -5, so the next line adds the missing
  // segment.
  int k = std::abs(static_cast<int>(std::ceil(10 * a / RAD180)));
  int n = a < 0 ? k + 1 : k;
  // A whole negative turn leaves nothing to draw.
  if (n == 0) return;
  double step = a / n;
  // The control point of a curve lies where the tangents at its two ends meet, at radius /
  // cos(step / 2). For an 18 degree step and radius 100 that is about 101.2.
  double h = std::cos(-step / 2);
  _controlOutRadius = _outerRadius / h;
  _controlInnRadius = _innerRadius / h;
  double c = _center;
  auto px = [c](double r, double t) { return c + std::cos(t) * r; };
  auto py = [c](double r, double t) { return c + std::sin(t) * r; };
  _g->beginFill(static_cast<std::uint32_t>(_color), 1);
  _g->moveTo(px(_outerRadius, s), py(_outerRadius, s));
  for (int i = 1; i <= n; ++i) {
    double t = s + i * step;
    _g->curveTo(px(_controlOutRadius, t - step / 2), py(_controlOutRadius, t - step / 2), px(_outerRadius, t),
                py(_outerRadius, t));
  }
  // Crosses to the inner edge at the end angle; the loop below then walks back to the start, which
  // keeps the outline a single path.
  _g->lineTo(px(_innerRadius, s + a), py(_innerRadius, s + a));
  for (int i = 1; i <= n; ++i) {
    double t = s + a - i * step;
    _g->curveTo(px(_controlInnRadius, t + step / 2), py(_controlInnRadius, t + step / 2), px(_innerRadius, t),
                py(_innerRadius, t));
  }
  _g->lineTo(px(_outerRadius, s), py(_outerRadius, s));
  _g->endFill();
}

QN_REGISTER_CLASS(ArcThrobber, "ui.throbber.ArcThrobber", nme::display::Sprite) {
  using T = ArcThrobber;
  c.ctor<double, double, int>(rt::declared, rt::declared, rt::declared);
  c.staticField("RAD", &ArcThrobber::RAD);
  c.staticField("RAD180", &ArcThrobber::RAD180);
  c.prop("_g", [](T* t) { return t->_g; });
  c.prop("_outerRadius", [](T* t) { return t->_outerRadius; });
  c.prop("_innerRadius", [](T* t) { return t->_innerRadius; });
  c.prop("_color", [](T* t) { return t->_color; });
  c.prop("_center", [](T* t) { return t->_center; });
  c.prop("_controlOutRadius", [](T* t) { return t->_controlOutRadius; });
  c.prop("_controlInnRadius", [](T* t) { return t->_controlInnRadius; });
  c.method("update", &T::update);
}

}  // namespace ui::throbber
