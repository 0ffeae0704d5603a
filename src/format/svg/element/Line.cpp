/*
 * Turns the two end points of a line element into path text and lets the shared path parser build
 * the segments. load reads the coordinates after the base load; setAttribute refreshes single
 * coordinates and leaves the segments as the last load built them.
 */
#include "format/svg/element/Line.h"

#include <cmath>

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/NumberText.h"

namespace format::svg::element {

Line::Line(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : PathBase(svg, markedAs(dom, ElementType::elmLine)) {}

void Line::setAttribute(const std::string& name) {
  if ((name == "x1" && readWhenAttached("x1", x1)) || (name == "y1" && readWhenAttached("y1", y1))) return;
  // Unlike x1 and y1, these two are re-read without going through readWhenAttached, and the base
  // class is not called for them.
  if (name == "x2" || name == "y2") {
    (name == "x2" ? x2 : y2) = reader().getFloat(get_dom(), name, 0);
    return;
  }
  PathBase::setAttribute(name);
}

void Line::load() {
  // Has to come first: it creates the empty segment list that appendPath adds to.
  PathBase::load();
  AttributeReader& r = reader();
  x1 = r.getFloat(get_dom(), "x1", 0);
  y1 = r.getFloat(get_dom(), "y1", 0);
  x2 = r.getFloat(get_dom(), "x2", 0);
  y2 = r.getFloat(get_dom(), "y2", 0);
  // A coordinate that is no number draws nothing rather than failing the
  // whole document on text the path parser cannot read.
  for (double v : {x1, y1, x2, y2})
    if (!std::isfinite(v)) return;
  using rt::NumberText;
  // The pair after the first is an implicit line-to, and z leads back to the start: (1, 2) to (3,
  // 4) gives "M1,2 3,4z".
  appendPath("M" + NumberText::floatToString(x1) + "," + NumberText::floatToString(y1) + " " +
             NumberText::floatToString(x2) + "," + NumberText::floatToString(y2) + "z");
}

QN_REGISTER_CLASS(Line, "format.svg.element.Line", PathBase) {
  c.ctorFn(DisplayEventElement::createByName<Line>, 2);
  c.field("x1", &Line::x1);
  c.method("get_x1", &Line::get_x1);
  c.field("y1", &Line::y1);
  c.method("get_y1", &Line::get_y1);
  c.field("x2", &Line::x2);
  c.method("get_x2", &Line::get_x2);
  c.field("y2", &Line::y2);
  c.method("get_y2", &Line::get_y2);
  c.method("setAttribute", &Line::setAttribute);
  c.method("load", &Line::load);
}

}  // namespace format::svg::element
