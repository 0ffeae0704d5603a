/*
 * Feeds the "d" text of a path element to the shared path parser on load; a later change of "d"
 * replaces only the stored text.
 */
#include "format/svg/element/Path.h"

#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"

namespace format::svg::element {

Path::Path(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : PathBase(svg, markedAs(dom, ElementType::elmPath)) {}

void Path::load() {
  PathBase::load();
  // Read after the base load, which empties the segment list. Without the attribute d is null and
  // the list stays empty.
  d = node().get("d");
  if (d) appendPath(*d);
}

void Path::setAttribute(const std::string& name) {
  if (name == "d" && domElement().get_parentNode()) {
    d = node().get("d");
    return;
  }
  PathBase::setAttribute(name);
}

QN_REGISTER_CLASS(Path, "format.svg.element.Path", PathBase) {
  c.ctorFn(DisplayEventElement::createByName<Path>, 2);
  c.field("d", &Path::d);
  c.method("get_d", &Path::get_d);
  c.method("setAttribute", &Path::setAttribute);
  c.method("load", &Path::load);
}

}  // namespace format::svg::element
