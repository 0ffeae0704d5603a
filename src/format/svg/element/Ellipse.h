#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/element/PathBase.h"

namespace format::svg::element {

// The "ellipse" element, drawn as one move and eight quadratic curves.
class Ellipse : public PathBase {
  QN_OBJECT(Ellipse)
 public:
  Ellipse(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  double cx = 0;
  double cy = 0;
  double rx = 0;
  double ry = 0;

  double get_cx() const { return cx; }
  double get_cy() const { return cy; }
  double get_rx() const { return rx; }
  double get_ry() const { return ry; }

  void load() override;
  void setAttribute(const std::string& name) override;
};

}  // namespace format::svg::element
