#pragma once

#include <memory>

#include "format/svg/element/Gradient.h"
#include "nme/geom/Rectangle.h"

namespace format::svg::element {

// A linearGradient or radialGradient element of a document: a gradient with
// its own geometry, in the user units of the element it fills. For a
// linear gradient the stops run from (x1, y1) to (x2, y2); for a radial one
// (x1, y1) is the centre and (x2, y2) the focal point.
class Grad : public Gradient {
  QN_OBJECT(Grad)
 public:
  explicit Grad(const std::shared_ptr<dom::DOMElement>& dom = nullptr,
                nme::display::GradientType gradientType = nme::display::GradientType::LINEAR)
      : Gradient(dom) {
    type = gradientType;
  }

  nme::geom::MatrixPtr gradMatrix = std::make_shared<nme::geom::Matrix>();
  double radius = 0;
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;

  // Whether the geometry is in fractions of the filled shape's box (the
  // default of a document's gradients) or in its user units.
  bool boundingBoxUnits = false;

  // Recomputes `matrix` (and a radial gradient's `focus`) for a shape drawn
  // under `m`; one gradient serves every shape that refers to it. The
  // geometry is taken in user units.
  void updateMatrix(const nme::geom::MatrixPtr& m);
  // The same for a shape whose box in user units is `box`: a gradient in
  // box units is laid over it first.
  void updateMatrixInBox(const nme::geom::MatrixPtr& m, const nme::geom::Rectangle& box);
};

using GradPtr = std::shared_ptr<Grad>;

}  // namespace format::svg::element
