/*
 * Reads an image element's rectangle, id and styles from its DOM node and keeps the rectangle
 * current when attributes change. load runs the base load first, then fills the placement fields
 * and derives the styles from the parent's; setAttribute offers a change to the placement fields
 * before the base class sees it.
 */
#include "format/svg/element/Image.h"

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"

namespace format::svg::element {

const std::vector<std::string> Image::PRESENTATION_NAMES = {"visibility"};
const std::vector<std::string> Image::OWN_NAMES = {"display", "opacity"};

Image::Image(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : DisplayEventElement(svg, markedAs(dom, ElementType::elmImage)) {}

void Image::load() {
  DisplayEventElement::load();
  loadPlacement({x, y, width, height});
  domElement().id = node().get("id").value_or("");
  // The parent's styles are taken as they stand now, so a parent has to load before its children.
  // With no display parent the reader gets null as the inherited set.
  DisplayElement* parent = displayParent();
  styles = reader().getStyles(domElement().xml, parent ? parent->styles : nullptr, &PRESENTATION_NAMES, &OWN_NAMES);
}

void Image::setAttribute(const std::string& name) {
  // A true result means the name was dealt with here. The fields are listed in the same order as
  // in load, and the two lists have to stay in step.
  if (reloadPlacement(name, {x, y, width, height})) return;
  DisplayEventElement::setAttribute(name);
}

rt::Dynamic Image::getBBox() { return rt::makeRecord({{"x", x}, {"y", y}, {"width", width}, {"height", height}}); }

QN_REGISTER_CLASS(Image, "format.svg.element.Image", DisplayEventElement) {
  c.ctorFn(DisplayEventElement::createByName<Image>, 2);
  c.field("href", &Image::href);
  c.field("isString", &Image::isString);
  c.field("x", &Image::x);
  c.field("y", &Image::y);
  c.field("width", &Image::width);
  c.field("height", &Image::height);
  c.field("bitmapData", &Image::bitmapData);
  c.field("isHrefModified", &Image::isHrefModified);
  c.method("get_x", &Image::get_x);
  c.method("get_y", &Image::get_y);
  c.method("get_width", &Image::get_width);
  c.method("get_height", &Image::get_height);
  c.method("getBBox", &Image::getBBox);
  c.method("setAttribute", &Image::setAttribute);
  c.method("load", &Image::load);
}

}  // namespace format::svg::element
