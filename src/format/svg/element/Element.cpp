/*
 * Ties an element object to its DOM element and works out which "svg" element owns it. The
 * constructor reads the parent's type and element object, so parents must be built first; create
 * then stores the finished object on the DOM element.
 */
#include "format/svg/element/Element.h"

#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace format::svg::element {

Element::Element(const std::shared_ptr<dom::DOMElement>& dom) : dom_(dom) {
  if (!dom) return;
  // From now on the DOM element announces its changes.
  dom->isOrphan = false;
  dom::DOMElementPtr parent = dom->get_parentNode();
  if (!parent) return;
  // In svg > g > circle, the group takes the svg itself as owner and the circle copies the group's
  // owner. An element without a parent has none.
  if (parent->type == ElementType::elmSvg) {
    ownerSVG_ = parent;
  } else {
    if (!parent->element) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
    ownerSVG_ = parent->element->ownerSVG_;
  }
}

const std::shared_ptr<dom::DOMElement>& Element::markedAs(const std::shared_ptr<dom::DOMElement>& dom,
                                                          ElementType kind) {
  if (!dom) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  dom->type = kind;
  // Hands back the caller's own pointer, so the call can sit inside a base class initializer.
  return dom;
}

void Element::bindToDom() {
  if (auto d = dom_.lock()) d->element = std::static_pointer_cast<Element>(shared_from_this());
}

void Element::setAttribute(const std::string&) {}

QN_REGISTER_CLASS(Element, "format.svg.element.Element", rt::Object) {
  c.ctorFn([](rt::DynamicArgs a) -> rt::ObjectPtr { return Element::create<Element>(a.empty() ? nullptr : a[0].as<dom::DOMElement>()); }, 1);
  c.field("isLoaded", &Element::isLoaded);
  c.field("isDirty", &Element::isDirty);
  c.prop("ownerSVG", &Element::get_ownerSVG, &Element::set_ownerSVG);
  c.prop("dom", &Element::get_dom, &Element::set_dom);
  c.method("get_dom", &Element::get_dom);
  c.method("get_ownerSVG", &Element::get_ownerSVG);
  c.method("setAttribute", &Element::setAttribute);
}

}  // namespace format::svg::element
