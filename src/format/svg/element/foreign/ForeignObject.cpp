/*
 * Keeps the placement and styles of a foreignObject element and hands out a sprite for scripts to
 * fill. Placement and styles come from the DOM on load, and placement attributes are read again
 * when they change. The sprite is independent of both: it is made on demand, and a load neither
 * creates nor clears it.
 */
#include "format/svg/element/foreign/ForeignObject.h"

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/SvgGroup.h"
#include "rt/Bind.h"

namespace format::svg::element::foreign {

ForeignObject::ForeignObject(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : DisplayEventElement(svg, markedAs(dom, ElementType::elmForeignObject)) {}

std::shared_ptr<nme::display::Sprite> ForeignObject::get_sprite() {
  if (!mSprite) mSprite = std::make_shared<nme::display::Sprite>();
  return mSprite;
}

void ForeignObject::load() {
  DisplayEventElement::load();
  loadPlacement({x, y, width, height});
  domElement().id = node().get("id").value_or("");
  DisplayElement* parent = displayParent();
  // Without a display parent the element's current styles serve as the base, so a repeated load
  // builds on the result of the one before.
  styles = reader().getStyles(domElement().xml, parent ? parent->styles : styles, &SvgGroup::PRESENTATION_NAMES,
                       &SvgGroup::OWN_NAMES);
}

void ForeignObject::setAttribute(const std::string& name) {
  // A true result means the name was a placement attribute and is dealt with; other names go on to
  // the base class.
  if (reloadPlacement(name, {x, y, width, height})) return;
  DisplayEventElement::setAttribute(name);
}

QN_REGISTER_CLASS(ForeignObject, "format.svg.element.foreign.ForeignObject", DisplayEventElement) {
  c.ctorFn(DisplayEventElement::createByName<ForeignObject>, 2);
  // Reading this field does not create the sprite and gives null until get_sprite has run; the
  // "sprite" property below goes through the getter.
  c.field("mSprite", &ForeignObject::mSprite);
  c.field("x", &ForeignObject::x);
  c.method("get_x", &ForeignObject::get_x);
  c.field("y", &ForeignObject::y);
  c.method("get_y", &ForeignObject::get_y);
  c.field("width", &ForeignObject::width);
  c.method("get_width", &ForeignObject::get_width);
  c.field("height", &ForeignObject::height);
  c.method("get_height", &ForeignObject::get_height);
  c.method("setAttribute", &ForeignObject::setAttribute);
  c.method("getDOMX", &ForeignObject::getDOMX);
  c.method("getDOMY", &ForeignObject::getDOMY);
  c.method("getDOMWidth", &ForeignObject::getDOMWidth);
  c.method("getDOMHeight", &ForeignObject::getDOMHeight);
  c.prop("sprite", &ForeignObject::get_sprite);
  c.method("get_sprite", &ForeignObject::get_sprite);
  c.method("load", &ForeignObject::load);
}

}  // namespace format::svg::element::foreign
