/*
 * Gives displayed elements their inherited starting transform and the length records that scripts
 * read. A loading element looks up its DOM parent's element object and starts from a copy of that
 * parent's matrix, so parents have to be loaded before their children.
 */
#include "format/svg/element/DisplayElement.h"

#include "format/gfx/Gfx.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/NumberText.h"

namespace format::svg::element {

DisplayElement::DisplayElement(const std::shared_ptr<dom::DOMElement>& dom)
    : Element(dom), matrixTransform(std::make_shared<nme::geom::Matrix>()) {}

rt::Dynamic DisplayElement::getDOMFloatValue(double value, const std::string& name,
                                             const std::optional<std::string>& valueAsString) const {
  dom::DOMElementPtr d = get_dom();
  if (!d) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // Called once for each of baseVal and animVal, so a script that writes to one record does not
  // change the other.
  auto record = [&] {
    // With the attribute "50%" and a value of 120, valueAsString is "50%" while both number fields
    // hold 120.
    std::string text = d->hasAttribute(name) ? d->getAttribute(name).value_or(std::string())
                       : valueAsString      ? *valueAsString
                                            : rt::NumberText::floatToString(value);
    return rt::makeRecord({{"unitType", rt::Dynamic(1)},
                           {"valueAsString", rt::Dynamic(std::move(text))},
                           {"valueInSpecifiedUnits", rt::Dynamic(value)},
                           {"value", rt::Dynamic(value)}});
  };
  rt::Dynamic animVal = record();
  rt::Dynamic baseVal = record();
  return rt::makeRecord({{"baseVal", baseVal}, {"animVal", animVal}});
}

DisplayElement* DisplayElement::displayParent() const {
  dom::DOMElementPtr d = get_dom();
  dom::DOMElementPtr p = d ? d->get_parentNode() : nullptr;
  // Null also covers a parent whose element object is of a class that is not displayable. The raw
  // pointer does not keep the parent's element alive, so use it at once and do not store it.
  return p ? dynamic_cast<DisplayElement*>(p->element.get()) : nullptr;
}

nme::geom::MatrixPtr DisplayElement::parentMatrixOr(const nme::geom::MatrixPtr& fallback) const {
  DisplayElement* parent = displayParent();
  if (!parent) return fallback;
  if (!parent->matrixTransform) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // Callers apply their own transform to the result; a shared matrix would move the parent and its
  // other children too. The fallback, in contrast, is handed back uncopied.
  return std::make_shared<nme::geom::Matrix>(*parent->matrixTransform);
}

QN_REGISTER_CLASS(DisplayElement, "format.svg.element.DisplayElement", Element) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return Element::create<DisplayElement>(a.empty() ? nullptr : a[0].as<dom::DOMElement>());
      },
      1);
  c.field("matrixTransform", &DisplayElement::matrixTransform);
  c.field("styles", &DisplayElement::styles);
  c.field("iteratedWith", &DisplayElement::iteratedWith);
  c.method("getDOMFloatValue", &DisplayElement::getDOMFloatValue);
  c.method("getDOMX", &DisplayElement::getDOMX);
  c.method("getDOMY", &DisplayElement::getDOMY);
  c.method("getDOMWidth", &DisplayElement::getDOMWidth);
  c.method("getDOMHeight", &DisplayElement::getDOMHeight);
  c.method("getBBox", &DisplayElement::getBBox);
}

}  // namespace format::svg::element
