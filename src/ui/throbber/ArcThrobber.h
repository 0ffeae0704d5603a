#pragma once

#include <memory>

#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"

namespace ui::throbber {

// A filled ring sector (a pie slice with an inner radius of 0) that its
// owner redraws from a start angle over a sweep, in degrees, clockwise on
// the screen from +x. The centre lies at (_center, _center).
class ArcThrobber : public nme::display::Sprite {
  QN_OBJECT(ArcThrobber)
 public:
  static const double RAD;
  static const double RAD180;

  explicit ArcThrobber(double outerRadius = 0, double innerRadius = 0, int color = 0);

  std::shared_ptr<nme::display::Graphics> _g;
  double _outerRadius = 0;
  double _innerRadius = 0;
  int _color = 0;
  double _center = 0;
  double _controlOutRadius = 0;
  double _controlInnRadius = 0;

  void update(double startAngle, double sweepAngle);
};

}  // namespace ui::throbber
