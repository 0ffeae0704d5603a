/*
 * Turns a gradient's points, radius and own transform into the matrix that the fill uses. The
 * result depends on the shape being filled, so it has to be recomputed for each shape before its
 * fill is drawn.
 */
#include "format/svg/element/Grad.h"

#include <algorithm>
#include <cmath>

#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"

namespace format::svg::element {

void Grad::updateMatrix(const nme::geom::MatrixPtr& m) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double angle = std::atan2(dy, dx);
  // For a radial gradient this is the distance from centre to focal point: with radius 10, a
  // distance of 5 gives focus 0.5 and one of 20 is held at 0.99. A zero radius skips the division
  // and leaves focus as it was.
  const double len = std::sqrt(dx * dx + dy * dy);
  auto g = std::make_shared<nme::geom::Matrix>();
  if (type == nme::display::GradientType::LINEAR) {
    g->createGradientBox(1, 1, 0, 0, 0);
    g->scale(len, len);
  } else {
    // A focal point on or beyond the circle is drawn just inside it.
    if (radius != 0) focus = std::clamp(len / radius, -0.99, 0.99);
    g->createGradientBox(1, 1, 0, 0, 0);
    // Centres the unit box on the origin, so that scaling by 2 * radius makes it run from -radius
    // to radius.
    g->translate(-0.5, -0.5);
    g->scale(2 * radius, 2 * radius);
  }
  // Order matters: turn about the origin, move to (x1, y1), then apply the gradient's own
  // transform and last the shape's.
  g->rotate(angle);
  g->translate(x1, y1);
  g->concat(gradMatrix);
  g->concat(m);
  matrix = g;
}

void Grad::updateMatrixInBox(const nme::geom::MatrixPtr& m, const nme::geom::Rectangle& box) {
  if (!boundingBoxUnits) {
    updateMatrix(m);
    return;
  }
  // Maps fractions to the box: with x 20 and width 100, 0.5 lands at 70. Building a new matrix
  // leaves the caller's `m` unchanged.
  auto placed = std::make_shared<nme::geom::Matrix>(box.width, 0, 0, box.height, box.x, box.y);
  placed->concat(m);
  updateMatrix(placed);
}

QN_REGISTER_CLASS(Grad, "format.svg.element.Grad", Gradient) {
  // (DOM element, gradient type)
  c.ctorFn(
      [](rt::DynamicArgs args) -> rt::ObjectPtr {
        return Element::create<Grad>(rt::arg(args, 0).as<dom::DOMElement>(),
                                     rt::argAt<nme::display::GradientType>(args, 1));
      },
      2);
  c.field("gradMatrix", &Grad::gradMatrix);
  c.field("radius", &Grad::radius);
  c.field("x1", &Grad::x1);
  c.field("y1", &Grad::y1);
  c.field("x2", &Grad::x2);
  c.field("y2", &Grad::y2);
  c.field("boundingBoxUnits", &Grad::boundingBoxUnits);
  c.method("updateMatrix", &Grad::updateMatrix);
}

}  // namespace format::svg::element
