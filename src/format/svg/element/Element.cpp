#include "format/svg/element/Element.h"

#include "rt/Bind.h"

namespace format::svg::element {

QN_REGISTER_CLASS(Element, "format.svg.element.Element", rt::Object) {
  c.ctor<>();
  c.field("isLoaded", &Element::isLoaded);
  c.field("isDirty", &Element::isDirty);
}

}  // namespace format::svg::element
