#pragma once

#include <memory>

#include "format/svg/element/Gradient.h"

namespace format::svg::element {

// A gradient element of a document: a gradient with its own geometry.
class Grad : public Gradient {
  QN_OBJECT(Grad)
 public:
  explicit Grad(nme::display::GradientType gradientType = nme::display::GradientType::LINEAR) { type = gradientType; }

  nme::geom::MatrixPtr gradMatrix = std::make_shared<nme::geom::Matrix>();
  double radius = 0;
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

using GradPtr = std::shared_ptr<Grad>;

}  // namespace format::svg::element
