/*
 * Reads a circle's centre and radius from its DOM element and adds them to the path as an ellipse
 * with equal radii. Loading sends each name through the same setAttribute that serves later
 * changes, once PathBase has loaded.
 */
#include "format/svg/element/Circle.h"

#include <cmath>

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/NumberText.h"

namespace format::svg::element {

Circle::Circle(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : PathBase(svg, markedAs(dom, ElementType::elmCircle)) {}

void Circle::setAttribute(const std::string& name) {
  // On an element without a DOM parent readWhenAttached returns false, so the name goes on to
  // PathBase and the member keeps its value.
  if ((name == "cx" && readWhenAttached("cx", cx)) || (name == "cy" && readWhenAttached("cy", cy)) ||
      (name == "r" && readWhenAttached("r", r)))
    return;
  PathBase::setAttribute(name);
}

void Circle::load() {
  PathBase::load();
  setAttribute("cx");
  setAttribute("cy");
  setAttribute("r");
  // Must follow the three reads, since it takes the members as they stand.
  appendEllipse(cx, cy, r, r);
}

QN_REGISTER_CLASS(Circle, "format.svg.element.Circle", PathBase) {
  c.ctorFn(DisplayEventElement::createByName<Circle>, 2);
  c.field("cx", &Circle::cx);
  c.method("get_cx", &Circle::get_cx);
  c.field("cy", &Circle::cy);
  c.method("get_cy", &Circle::get_cy);
  c.field("r", &Circle::r);
  c.method("get_r", &Circle::get_r);
  c.method("setAttribute", &Circle::setAttribute);
  c.method("load", &Circle::load);
}

}  // namespace format::svg::element
