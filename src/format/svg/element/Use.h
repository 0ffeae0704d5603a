#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/element/DisplayEventElement.h"
#include "format/svg/element/Group.h"

namespace format::svg::element {

// The "use" element: shows a copy of the element its "xlink:href" names,
// loaded under a group (`container`) that takes the use's transform and
// styles. The copy keeps its source's REFIDs and handler tables.
class Use : public DisplayEventElement {
  QN_OBJECT(Use)
 public:
  static const std::vector<std::string> OWN_NAMES;

  Use(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  // The referenced id; null while there is no usable reference.
  std::optional<std::string> href;
  GroupPtr container;
  // The copy's top DOM element stands in no document tree: the use holds it.
  std::shared_ptr<dom::DOMElement> containerDom;

  double get_x() const { return x; }
  double get_y() const { return y; }
  double get_width() const { return width; }
  double get_height() const { return height; }

  void load() override;
  void setAttribute(const std::string& name) override;
  rt::Dynamic getDOMX() override { return getDOMFloatValue(x, "x"); }
  rt::Dynamic getDOMY() override { return getDOMFloatValue(y, "y"); }
  rt::Dynamic getDOMWidth() override { return getDOMFloatValue(width, "width"); }
  rt::Dynamic getDOMHeight() override { return getDOMFloatValue(height, "height"); }
};

using UsePtr = std::shared_ptr<Use>;

}  // namespace format::svg::element
