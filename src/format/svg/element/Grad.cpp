#include "format/svg/element/Grad.h"

#include <cmath>

#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"

namespace format::svg::element {

void Grad::updateMatrix(const nme::geom::MatrixPtr& m) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double angle = std::atan2(dy, dx);
  const double len = std::sqrt(dx * dx + dy * dy);
  auto g = std::make_shared<nme::geom::Matrix>();
  if (type == nme::display::GradientType::LINEAR) {
    g->createGradientBox(1, 1, 0, 0, 0);
    g->scale(len, len);
  } else {
    if (radius != 0) focus = len / radius;
    g->createGradientBox(1, 1, 0, 0, 0);
    g->translate(-0.5, -0.5);
    g->scale(2 * radius, 2 * radius);
  }
  g->rotate(angle);
  g->translate(x1, y1);
  g->concat(gradMatrix);
  g->concat(m);
  matrix = g;
}

QN_REGISTER_CLASS(Grad, "format.svg.element.Grad", Gradient) {
  // (DOM element, gradient type)
  c.ctorFn(
      [](rt::DynamicArgs args) -> rt::ObjectPtr {
        return Element::create<Grad>(args.empty() ? nullptr : args[0].as<dom::DOMElement>(),
                                     rt::argAt<nme::display::GradientType>(args, 1));
      },
      2);
  c.field("gradMatrix", &Grad::gradMatrix);
  c.field("radius", &Grad::radius);
  c.field("x1", &Grad::x1);
  c.field("y1", &Grad::y1);
  c.field("x2", &Grad::x2);
  c.field("y2", &Grad::y2);
  c.method("updateMatrix", &Grad::updateMatrix);
}

}  // namespace format::svg::element
