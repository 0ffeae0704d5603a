#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/element/PathBase.h"

namespace format::svg::element {

// The "circle" element: an ellipse whose two radii are both r.
class Circle : public PathBase {
  QN_OBJECT(Circle)
 public:
  Circle(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  double cx = 0;
  double cy = 0;
  double r = 0;

  double get_cx() const { return cx; }
  double get_cy() const { return cy; }
  double get_r() const { return r; }

  void load() override;
  void setAttribute(const std::string& name) override;
};

}  // namespace format::svg::element
