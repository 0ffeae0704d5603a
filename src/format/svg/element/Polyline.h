#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/element/PathBase.h"

namespace format::svg::element {

// The "polyline" element: its points joined in order, left open.
class Polyline : public PathBase {
  QN_OBJECT(Polyline)
 public:
  Polyline(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  // The path data made of the "points" attribute; null without it.
  std::optional<std::string> points;
  std::optional<std::string> get_points() const { return points; }
  std::optional<std::string> readPoints() const { return pointsPath(false); }


  void load() override;
  void setAttribute(const std::string& name) override;
};

}  // namespace format::svg::element
