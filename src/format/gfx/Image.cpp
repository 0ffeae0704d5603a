/*
 * Prepares a bitmap's placement for drawing and exposes it to scripts.
 */
#include "format/gfx/Image.h"

#include <cmath>

#include "nme/display/BitmapData.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace format::gfx {

Image::Image(const nme::geom::MatrixPtr& m, std::optional<bool> smoothing)
    : matrix(rt::deref(m).clone()), smooth(smoothing.value_or(true)) {
  // Adding a half before flooring sends halves upwards: 2.5 becomes 3 and -2.5 becomes -2. Scale
  // and rotation keep their fractions.
  matrix->tx = std::floor(matrix->tx + 0.5);
  matrix->ty = std::floor(matrix->ty + 0.5);
}

QN_REGISTER_CLASS(Image, "format.gfx.Image", rt::Object) {
  c.ctor<nme::geom::MatrixPtr, std::optional<bool>>();
  c.field("bitmapData", &Image::bitmapData);
  c.field("matrix", &Image::matrix);
  c.field("smooth", &Image::smooth);
  c.method("get_matrix", &Image::get_matrix);
  c.method("get_smooth", &Image::get_smooth);
}

}  // namespace format::gfx
