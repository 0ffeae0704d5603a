/*
 * Registers the gradient record by class name, with its fill parameters open as plain fields.
 */
#include "format/svg/element/Gradient.h"

#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"

namespace format::svg::element {

QN_REGISTER_CLASS(Gradient, "format.svg.element.Gradient", Element) {
  // The one argument is the DOM element; recorded gradients have none.
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        // A call without arguments passes a null DOM element, so the record gets no owner and is
        // not bound to anything.
        return Element::create<Gradient>(a.empty() ? nullptr : a[0].as<dom::DOMElement>());
      },
      1);
  c.field("type", &Gradient::type);
  c.field("colors", &Gradient::colors);
  c.field("alphas", &Gradient::alphas);
  c.field("ratios", &Gradient::ratios);
  c.field("matrix", &Gradient::matrix);
  c.field("spread", &Gradient::spread);
  c.field("interp", &Gradient::interp);
  c.field("focus", &Gradient::focus);
}

}  // namespace format::svg::element
