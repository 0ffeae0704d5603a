/*
 * Reads a use element's id, placement and styles from its DOM node and keeps the placement in step
 * with later attribute changes. Loading goes through the base class first, then placement, then
 * styles, which build on those of the display parent. An attribute change goes to the placement
 * fields first and reaches the base class only if they do not take it.
 */
#include "format/svg/element/Use.h"

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/SvgGroup.h"
#include "rt/Bind.h"

namespace format::svg::element {

const std::vector<std::string> Use::OWN_NAMES = {"display", "opacity"};

Use::Use(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : DisplayEventElement(svg, markedAs(dom, ElementType::elmUse)) {}

void Use::load() {
  DisplayEventElement::load();
  domElement().id = node().get("id").value_or("");
  loadPlacement({x, y, width, height});
  DisplayElement* parent = displayParent();
  // Presentation names are shared with the svg element, while the own names are this class's
  // shorter list. Without a display parent there are no styles to inherit and null is passed.
  styles = reader().getStyles(domElement().xml, parent ? parent->styles : nullptr, &SvgGroup::PRESENTATION_NAMES, &OWN_NAMES);
}

void Use::setAttribute(const std::string& name) {
  if (reloadPlacement(name, {x, y, width, height})) return;
  DisplayEventElement::setAttribute(name);
}

QN_REGISTER_CLASS(Use, "format.svg.element.Use", DisplayEventElement) {
  c.ctorFn(DisplayEventElement::createByName<Use>, 2);
  c.field("x", &Use::x);
  c.field("y", &Use::y);
  c.field("width", &Use::width);
  c.field("height", &Use::height);
  c.field("href", &Use::href);
  c.field("container", &Use::container);
  c.method("get_x", &Use::get_x);
  c.method("get_y", &Use::get_y);
  c.method("get_width", &Use::get_width);
  c.method("get_height", &Use::get_height);
  c.method("getDOMX", &Use::getDOMX);
  c.method("getDOMY", &Use::getDOMY);
  c.method("getDOMWidth", &Use::getDOMWidth);
  c.method("getDOMHeight", &Use::getDOMHeight);
  c.method("setAttribute", &Use::setAttribute);
  c.method("load", &Use::load);
}

}  // namespace format::svg::element
