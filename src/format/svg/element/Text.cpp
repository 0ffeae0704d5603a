#include "format/svg/element/Text.h"

#include "rt/Bind.h"

namespace format::svg::element {

QN_REGISTER_CLASS(Text, "format.svg.element.Text", Element) { c.ctor<>(); }

}  // namespace format::svg::element
