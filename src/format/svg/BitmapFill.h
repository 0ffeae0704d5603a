#pragma once

#include <memory>

#include "format/gfx/BitmapFill.h"
#include "nme/geom/Matrix.h"

namespace format::svg {

// A pattern fill: a bitmap fill that places its bitmap along the pattern's
// direction line and through the pattern's own transform.
class BitmapFill : public gfx::BitmapFill {
  QN_OBJECT(BitmapFill)
 public:
  BitmapFill() = default;

  // Sets the inherited matrix, as a new object, for drawing on a path whose
  // matrix is m.
  void updateMatrix(const nme::geom::MatrixPtr& m);

  nme::geom::MatrixPtr fillMatrix = std::make_shared<nme::geom::Matrix>();
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

using BitmapFillPtr = std::shared_ptr<BitmapFill>;

}  // namespace format::svg
