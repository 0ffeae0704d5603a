/*
 * Reads an ellipse's centre and two radii from its DOM element and appends the shape to the path.
 * Loading reads the four numbers straight from the document's attribute reader, while later
 * changes pass through setAttribute.
 */
#include "format/svg/element/Ellipse.h"

#include <cmath>

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/NumberText.h"

namespace format::svg::element {

Ellipse::Ellipse(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : PathBase(svg, markedAs(dom, ElementType::elmEllipse)) {}

void Ellipse::setAttribute(const std::string& name) {
  // A handled name only refreshes its member; the outline is appended in load. A detached element
  // falls through to PathBase.
  if ((name == "cx" && readWhenAttached("cx", cx)) || (name == "cy" && readWhenAttached("cy", cy)) ||
      (name == "rx" && readWhenAttached("rx", rx)) || (name == "ry" && readWhenAttached("ry", ry)))
    return;
  PathBase::setAttribute(name);
}

void Ellipse::load() {
  PathBase::load();
  // Unlike setAttribute, these reads do not require a DOM parent, so a detached ellipse loads its
  // numbers too. Absent attributes give 0.
  AttributeReader& r = reader();
  cx = r.getFloat(get_dom(), "cx", 0);
  cy = r.getFloat(get_dom(), "cy", 0);
  rx = r.getFloat(get_dom(), "rx", 0);
  ry = r.getFloat(get_dom(), "ry", 0);
  appendEllipse(cx, cy, rx, ry);
}

QN_REGISTER_CLASS(Ellipse, "format.svg.element.Ellipse", PathBase) {
  c.ctorFn(DisplayEventElement::createByName<Ellipse>, 2);
  c.field("cx", &Ellipse::cx);
  c.method("get_cx", &Ellipse::get_cx);
  c.field("cy", &Ellipse::cy);
  c.method("get_cy", &Ellipse::get_cy);
  c.field("rx", &Ellipse::rx);
  c.method("get_rx", &Ellipse::get_rx);
  c.field("ry", &Ellipse::ry);
  c.method("get_ry", &Ellipse::get_ry);
  c.method("setAttribute", &Ellipse::setAttribute);
  c.method("load", &Ellipse::load);
}

}  // namespace format::svg::element
