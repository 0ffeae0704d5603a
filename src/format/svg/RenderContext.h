#pragma once

#include <memory>
#include <optional>

#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"
#include "rt/Object.h"

namespace format::svg {

// What the segments of one path need while it is drawn: the user-to-output
// transform, an optional scale rectangle that stretches the output like a
// nine-slice grid, and the mapped current point and subpath start.
class RenderContext : public rt::Object {
  QN_OBJECT(RenderContext)
 public:
  RenderContext(nme::geom::MatrixPtr matrix, nme::geom::RectanglePtr rect = nullptr,
                std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt);

  double transX(double x, double y) const;
  double transY(double x, double y) const;
  void setLast(double x, double y);

  nme::geom::MatrixPtr matrix;
  nme::geom::RectanglePtr rect;
  double rectW;
  double rectH;
  double firstX = 0;
  double firstY = 0;
  double lastX = 0;
  double lastY = 0;
};

using RenderContextPtr = std::shared_ptr<RenderContext>;

}  // namespace format::svg
