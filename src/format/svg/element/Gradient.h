#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "format/svg/element/Element.h"
#include "nme/display/Enums.h"
#include "nme/geom/Matrix.h"

namespace format::svg::element {

// The parameters of one gradient fill, as the platform's gradient fill takes
// them. The three lists run in parallel, one entry per colour stop. The
// enumerated fields are empty when a damaged recording names no value.
class Gradient : public Element {
  QN_OBJECT(Gradient)
 public:
  // Bound to the DOM element of its gradient element; a record rebuilt
  // from recorded drawing commands has none.
  explicit Gradient(const std::shared_ptr<dom::DOMElement>& dom = nullptr) : Element(dom) {}

  std::optional<nme::display::GradientType> type = nme::display::GradientType::LINEAR;
  std::vector<int> colors;
  std::vector<double> alphas;
  std::vector<int> ratios;
  nme::geom::MatrixPtr matrix = std::make_shared<nme::geom::Matrix>();
  std::optional<nme::display::SpreadMethod> spread = nme::display::SpreadMethod::PAD;
  std::optional<nme::display::InterpolationMethod> interp = nme::display::InterpolationMethod::RGB;
  double focus = 0;
};

using GradientPtr = std::shared_ptr<Gradient>;

}  // namespace format::svg::element
