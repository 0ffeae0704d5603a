#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/element/PathBase.h"

namespace format::svg::element {

// The "line" element: from (x1, y1) to (x2, y2) and back.
class Line : public PathBase {
  QN_OBJECT(Line)
 public:
  Line(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;

  double get_x1() const { return x1; }
  double get_y1() const { return y1; }
  double get_x2() const { return x2; }
  double get_y2() const { return y2; }

  void load() override;
  void setAttribute(const std::string& name) override;
};

}  // namespace format::svg::element
