/*
 * Draws a polyline element: readPoints turns the "points" attribute into open path text, which
 * load sends through the shared path parser.
 */
#include "format/svg/element/Polyline.h"

#include <cmath>

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/NumberText.h"

namespace format::svg::element {

Polyline::Polyline(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : PathBase(svg, markedAs(dom, ElementType::elmPolyline)) {}

void Polyline::setAttribute(const std::string& name) {
  // On an attached element this refreshes the text alone; appendPath is not called, so the outline
  // follows at the next load. A detached element leaves the name to the base class.
  if (name == "points" && domElement().get_parentNode()) {
    points = readPoints();
    return;
  }
  PathBase::setAttribute(name);
}

void Polyline::load() {
  // Must precede appendPath, which writes into the segment list created here.
  PathBase::load();
  points = readPoints();
  if (points) appendPath(*points);
}

QN_REGISTER_CLASS(Polyline, "format.svg.element.Polyline", PathBase) {
  c.ctorFn(DisplayEventElement::createByName<Polyline>, 2);
  c.field("points", &Polyline::points);
  c.method("get_points", &Polyline::get_points);
  c.method("readPoints", &Polyline::readPoints);
  c.method("setAttribute", &Polyline::setAttribute);
  c.method("load", &Polyline::load);
}

}  // namespace format::svg::element
