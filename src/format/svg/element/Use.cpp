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
  AttributeReader& r = reader();
  x = r.getFloat(get_dom(), "x", 0);
  y = r.getFloat(get_dom(), "y", 0);
  width = r.getFloat(get_dom(), "width", 0);
  height = r.getFloat(get_dom(), "height", 0);
  matrixTransform = parentMatrixOr(std::make_shared<nme::geom::Matrix>());
  if (std::optional<std::string> t = node().get("transform")) r.applyTransform(matrixTransform, *t);
  DisplayElement* parent = displayParent();
  styles = r.getStyles(domElement().xml, parent ? parent->styles : nullptr, &SvgGroup::PRESENTATION_NAMES, &OWN_NAMES);
}

void Use::setAttribute(const std::string& name) {
  if ((name == "x" && readWhenAttached("x", x)) || (name == "y" && readWhenAttached("y", y))) return;
  if (name == "width" || name == "height") {
    (name == "width" ? width : height) = reader().getFloat(get_dom(), name, 0);
    return;
  }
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
