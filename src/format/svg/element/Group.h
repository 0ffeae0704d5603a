#pragma once

#include <memory>

#include "format/svg/element/DisplayEventElement.h"

namespace format::svg::element {

// The "g" element: draws nothing itself; passes its accumulated transform
// and styles down to its children and carries its on... handlers.
class Group : public DisplayEventElement {
  QN_OBJECT(Group)
 public:
  // `ownerSVG`, when given, replaces the owner svg element found through
  // the DOM parents (a `use` element's group takes the use's own).
  Group(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom,
        const std::shared_ptr<dom::DOMElement>& ownerSVG = nullptr);

  void load() override;
};

using GroupPtr = std::shared_ptr<Group>;

}  // namespace format::svg::element
