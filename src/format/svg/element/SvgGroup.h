#pragma once

#include <memory>

#include "format/svg/element/DisplayElement.h"
#include "nme/geom/Rectangle.h"

namespace format::svg::element {

// The element object of every "svg" element: a viewport with its own
// viewBox in user units.
class SvgGroup : public DisplayElement {
  QN_OBJECT(SvgGroup)
 public:
  explicit SvgGroup(const std::shared_ptr<dom::DOMElement>& dom);

  nme::geom::RectanglePtr viewBox;

  nme::geom::RectanglePtr get_viewBox() const { return viewBox; }
};

using SvgGroupPtr = std::shared_ptr<SvgGroup>;

}  // namespace format::svg::element
