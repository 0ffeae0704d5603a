#include "format/svg/element/Grad.h"

#include "rt/Bind.h"

namespace format::svg::element {

QN_REGISTER_CLASS(Grad, "format.svg.element.Grad", Gradient) {
  // (DOM element, gradient type)
  c.ctorFn(
      [](rt::DynamicArgs args) -> rt::ObjectPtr {
        return std::make_shared<Grad>(rt::argAt<nme::display::GradientType>(args, 1));
      },
      2);
  c.field("gradMatrix", &Grad::gradMatrix);
  c.field("radius", &Grad::radius);
  c.field("x1", &Grad::x1);
  c.field("y1", &Grad::y1);
  c.field("x2", &Grad::x2);
  c.field("y2", &Grad::y2);
}

}  // namespace format::svg::element
