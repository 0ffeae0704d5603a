/*
 * Loads a group's event handlers, transform, name and styles. Children copy the matrix and take
 * the styles as their starting point, so a group has to load before them.
 */
#include "format/svg/element/Group.h"

#include "format/svg/AttributeReader.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/SvgGroup.h"
#include "rt/Bind.h"

namespace format::svg::element {

Group::Group(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom,
             const std::shared_ptr<dom::DOMElement>& ownerSVG)
    : DisplayEventElement(svg, markedAs(dom, ElementType::elmGroup)) {
  // Overrides the owner that the base constructor found through the DOM parent; null leaves that
  // one in place.
  if (ownerSVG) set_ownerSVG(ownerSVG);
}

void Group::load() {
  DisplayEventElement::load();
  // Without a displayable parent the group keeps what it was given.
  matrixTransform = parentMatrixOr(matrixTransform);
  AttributeReader& r = reader();
  // Needs the inherited matrix in place first, because the group's own transform is applied on top
  // of it.
  if (std::optional<std::string> t = node().get("transform")) r.applyTransform(matrixTransform, *t);
  takeLabelOrId();
  DisplayElement* parent = displayParent();
  // The parent's styles serve as the base for inherited properties; a group without a displayable
  // parent passes its own instead.
  styles = r.getStyles(domElement().xml, parent ? parent->styles : styles, &SvgGroup::PRESENTATION_NAMES,
                       &SvgGroup::OWN_NAMES);
}

QN_REGISTER_CLASS(Group, "format.svg.element.Group", DisplayEventElement) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        // Missing arguments become null, so the owner may be left out.
        auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : rt::Dynamic(); };
        return Element::create<Group>(arg(0).as<SVGData>(), arg(1).as<dom::DOMElement>(),
                                      arg(2).as<dom::DOMElement>());
      },
      3);
  c.method("load", &Group::load);
}

}  // namespace format::svg::element
