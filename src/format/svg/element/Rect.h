#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/element/PathBase.h"

namespace format::svg::element {

// The "rect" element: square corners, or corners rounded by one quadratic
// curve each when both rx and ry are non-zero.
class Rect : public PathBase {
  QN_OBJECT(Rect)
 public:
  Rect(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double rx = 0;
  double ry = 0;

  double get_x() const { return x; }
  double get_y() const { return y; }
  double get_width() const { return width; }
  double get_height() const { return height; }
  double get_rx() const { return rx; }
  double get_ry() const { return ry; }

  void load() override;
  void setAttribute(const std::string& name) override;
  rt::Dynamic getDOMX() override;
  rt::Dynamic getDOMY() override;
  rt::Dynamic getDOMWidth() override;
  rt::Dynamic getDOMHeight() override;
};

}  // namespace format::svg::element
