#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/element/PathBase.h"

namespace format::svg::element {

// The "path" element: its geometry is the path data of "d".
class Path : public PathBase {
  QN_OBJECT(Path)
 public:
  Path(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  std::optional<std::string> d;
  std::optional<std::string> get_d() const { return d; }

  void load() override;
  // "d" is re-read on an attached element; its segments follow on reload.
  void setAttribute(const std::string& name) override;
};

}  // namespace format::svg::element
