/*
 * Draws a polygon element by handing the path text from readPoints to the shared path parser; the
 * stored text can be refreshed without a reload.
 */
#include "format/svg/element/Polygon.h"

#include <cmath>

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/NumberText.h"

namespace format::svg::element {

Polygon::Polygon(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : PathBase(svg, markedAs(dom, ElementType::elmPolygon)) {}

void Polygon::setAttribute(const std::string& name) {
  // Only an element with a parent node re-reads its points here; a detached one passes the name to
  // the base class. The segments stay as they are until the next load.
  if (name == "points" && domElement().get_parentNode()) {
    points = readPoints();
    return;
  }
  PathBase::setAttribute(name);
}

void Polygon::load() {
  PathBase::load();
  points = readPoints();
  // The base load has just emptied the segment list, so null points leave a shape without
  // geometry.
  if (points) appendPath(*points);
}

QN_REGISTER_CLASS(Polygon, "format.svg.element.Polygon", PathBase) {
  c.ctorFn(DisplayEventElement::createByName<Polygon>, 2);
  c.field("points", &Polygon::points);
  c.method("get_points", &Polygon::get_points);
  c.method("readPoints", &Polygon::readPoints);
  c.method("setAttribute", &Polygon::setAttribute);
  c.method("load", &Polygon::load);
}

}  // namespace format::svg::element
