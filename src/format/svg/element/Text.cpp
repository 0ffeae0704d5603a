#include "format/svg/element/Text.h"

#include "rt/Bind.h"

namespace format::svg::element {

QN_REGISTER_CLASS(Text, "format.svg.element.Text", Element) {
  c.ctor<>();
  c.field("offsetWidth", &Text::offsetWidth);
  c.field("offsetHeight", &Text::offsetHeight);
  c.method("getDOMOffsetWidth", &Text::getDOMOffsetWidth);
  c.method("getDOMOffsetHeight", &Text::getDOMOffsetHeight);
}

}  // namespace format::svg::element
