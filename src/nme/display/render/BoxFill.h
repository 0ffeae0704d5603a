#pragma once

// Solid axis-aligned boxes filled straight into an image surface. Most of
// what a display list draws is such boxes (sprites, backgrounds, bars), and
// cairo's general fill spends far more on each than its pixels cost.

#include <cstddef>
#include <cstdint>

#include "nme/geom/Matrix.h"

typedef struct _cairo cairo_t;

namespace nme::display::render {

// The box that a path's points make when the path is one (a move, three or
// four lines ending where it began, and an optional close), local
// coordinates; false for any other path.
bool pathIsBox(const std::uint8_t* ops, std::size_t opCount, const double* pts, double box[4]);

// Fills the local box [x0, x1] x [y0, y1] under `m` with a colour (channels
// and alpha 0..1, not premultiplied), as cairo's antialiased fill with the
// OVER operator would: each pixel covered by the share of its area the box
// covers. Draws nothing and returns false where the target or the state of
// `cr` is not the plain case (a transform that turns or skews, another
// operator, a clip that is no single rectangle, a target that is no image
// surface); the caller then fills through cairo.
bool fillBox(cairo_t* cr, const geom::Matrix& m, const double box[4], const double rgba[4]);

}  // namespace nme::display::render
