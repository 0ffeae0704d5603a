#include "format/svg/element/SvgGroup.h"

#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"

namespace format::svg::element {

namespace {
// The kind is on the DOM element before the base constructors run: the
// elements below find their owner svg element by it.
const std::shared_ptr<dom::DOMElement>& markedSvg(const std::shared_ptr<dom::DOMElement>& dom) {
  if (dom) dom->type = ElementType::elmSvg;
  return dom;
}
}  // namespace

SvgGroup::SvgGroup(const std::shared_ptr<dom::DOMElement>& dom) : DisplayElement(markedSvg(dom)) {}

QN_REGISTER_CLASS(SvgGroup, "format.svg.element.SvgGroup", DisplayElement) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        // (document, DOM element)
        return Element::create<SvgGroup>(a.size() > 1 ? a[1].as<dom::DOMElement>() : nullptr);
      },
      2);
  c.field("viewBox", &SvgGroup::viewBox);
  c.method("get_viewBox", &SvgGroup::get_viewBox);
}

}  // namespace format::svg::element
