/*
 * Builds the outline of a rect element directly from moves, lines and quadratic curves, without
 * going through path text. load reads the six numbers after the base load and picks the square or
 * the rounded outline. setAttribute updates single numbers and does not touch the segments, and
 * the getDOM methods pair a stored number with its attribute name for the base class to report.
 */
#include "format/svg/element/Rect.h"

#include <cmath>

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/NumberText.h"

namespace format::svg::element {

Rect::Rect(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : PathBase(svg, markedAs(dom, ElementType::elmRect)) {}

rt::Dynamic Rect::getDOMX() { return getDOMFloatValue(x, "x"); }
rt::Dynamic Rect::getDOMY() { return getDOMFloatValue(y, "y"); }
rt::Dynamic Rect::getDOMWidth() { return getDOMFloatValue(width, "width"); }
rt::Dynamic Rect::getDOMHeight() { return getDOMFloatValue(height, "height"); }

void Rect::setAttribute(const std::string& name) {
  if ((name == "x" && readWhenAttached("x", x)) || (name == "y" && readWhenAttached("y", y))) return;
  // Points at the field that belongs to the name, or is null for a name not listed. These four are
  // re-read whether or not the element is attached, while x and y go through readWhenAttached.
  double* always = name == "width" ? &width : name == "height" ? &height : name == "rx" ? &rx : name == "ry" ? &ry : nullptr;
  if (always) {
    *always = reader().getFloat(get_dom(), name, 0);
    return;
  }
  PathBase::setAttribute(name);
}

void Rect::load() {
  PathBase::load();
  AttributeReader& r = reader();
  x = r.getFloat(get_dom(), "x", 0);
  y = r.getFloat(get_dom(), "y", 0);
  width = r.getFloat(get_dom(), "width", 0);
  height = r.getFloat(get_dom(), "height", 0);
  rx = r.getFloat(get_dom(), "rx", 0);
  ry = r.getFloat(get_dom(), "ry", 0);
  const double w = width, h = height;
  // One zero radius is enough for square corners, since a corner curve with no extent along one
  // axis would be flat.
  if (rx == 0 || ry == 0) {
    appendMove(x, y);
    appendLine(x + w, y);
    appendLine(x + w, y + h);
    appendLine(x, y + h);
    // Returns to the first point, so the outline is closed by a real segment and its stroke covers
    // all four sides.
    appendLine(x, y);
    return;
  }
  // Starts below the top left corner and uses the corner itself as the control point of each
  // curve. For a 100 x 50 rect at (0, 0) with rx 10 and ry 5 it goes from (0, 5) with control (0,
  // 0) to (10, 0), then straight to (90, 0).
  appendMove(x, y + ry);
  appendQuadratic(x, y, x + rx, y);
  appendLine(x + w - rx, y);
  appendQuadratic(x + w, y, x + w, y + ry);
  appendLine(x + w, y + h - ry);
  appendQuadratic(x + w, y + h, x + w - rx, y + h);
  appendLine(x + rx, y + h);
  appendQuadratic(x, y + h, x, y + h - ry);
  // The left side, back up to the starting point.
  appendLine(x, y + ry);
}

QN_REGISTER_CLASS(Rect, "format.svg.element.Rect", PathBase) {
  c.ctorFn(DisplayEventElement::createByName<Rect>, 2);
  c.field("x", &Rect::x);
  c.method("get_x", &Rect::get_x);
  c.field("y", &Rect::y);
  c.method("get_y", &Rect::get_y);
  c.field("width", &Rect::width);
  c.method("get_width", &Rect::get_width);
  c.field("height", &Rect::height);
  c.method("get_height", &Rect::get_height);
  c.field("rx", &Rect::rx);
  c.method("get_rx", &Rect::get_rx);
  c.field("ry", &Rect::ry);
  c.method("get_ry", &Rect::get_ry);
  c.method("getDOMX", &Rect::getDOMX);
  c.method("getDOMY", &Rect::getDOMY);
  c.method("getDOMWidth", &Rect::getDOMWidth);
  c.method("getDOMHeight", &Rect::getDOMHeight);
  c.method("setAttribute", &Rect::setAttribute);
  c.method("load", &Rect::load);
}

}  // namespace format::svg::element
