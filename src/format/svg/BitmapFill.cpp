/*
 * Composes the matrix that carries a pattern's bitmap onto the path being drawn.
 */
#include "format/svg/BitmapFill.h"

#include <cmath>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace format::svg {

void BitmapFill::updateMatrix(const nme::geom::MatrixPtr& m) {
  auto result = std::make_shared<nme::geom::Matrix>();
  // The order matters: turn about the origin, move to the start, then the pattern's transform,
  // then the path's. A line from (10, 20) to (10, 30) turns by 90 degrees.
  result->rotate(std::atan2(y2 - y1, x2 - x1));
  result->translate(x1, y1);
  result->concat(fillMatrix);
  result->concat(m);
  matrix = result;
}

QN_REGISTER_CLASS(BitmapFill, "format.svg.BitmapFill", gfx::BitmapFill) {
  c.ctor<>();
  c.field("fillMatrix", &BitmapFill::fillMatrix);
  c.field("x1", &BitmapFill::x1);
  c.field("y1", &BitmapFill::y1);
  c.field("x2", &BitmapFill::x2);
  c.field("y2", &BitmapFill::y2);
  c.method("updateMatrix", &BitmapFill::updateMatrix);
}

}  // namespace format::svg
