#pragma once

// Solid axis-aligned boxes filled straight into an image surface. Most of
// what a display list draws is such boxes (sprites, backgrounds, bars), and
// cairo's general fill spends far more on each than its pixels cost.

#include <cstddef>
#include <cstdint>

#include "nme/geom/Matrix.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace nme::display::render {

// The box that a path's points make when the path is one (a move, three or
// four lines ending where it began, and an optional close), local
// coordinates; false for any other path.
bool pathIsBox(const std::uint8_t* ops, std::size_t opCount, const double* pts, double box[4]);

// The pixels of an image surface that boxes are filled into, with the one
// rectangle that clips them, taken once for as many boxes as are drawn
// while cairo's state stays as it was when the target was opened (no clip,
// operator or group changes in between).
struct BoxTarget {
  cairo_surface_t* surface = nullptr;
  unsigned char* data = nullptr;
  int stride = 0;
  double ox = 0, oy = 0;                  // device space to pixels
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;  // the clip in pixels, within the surface
  // The pixels written since the target was opened.
  int dx0 = 0, dy0 = 0, dx1 = 0, dy1 = 0;
  bool written = false;
};

// Opens the target of `cr` for boxes where it is the plain case: an image
// surface at scale 1 in a 32-bit format, the OVER operator, antialiasing,
// and a clip of one rectangle (or none). False for anything else; the
// caller then fills through cairo.
bool openBoxTarget(cairo_t* cr, BoxTarget& target);
// Tells cairo which of the surface's pixels were written.
void closeBoxTarget(BoxTarget& target);

// Fills the local box [x0, x1] x [y0, y1] under `m` with a colour (channels
// and alpha 0..1, not premultiplied), as cairo's antialiased fill with the
// OVER operator would: each pixel covered by the share of its area the box
// covers. Draws nothing and returns false for a transform that turns or
// skews.
bool fillBox(BoxTarget& target, const geom::Matrix& m, const double box[4], const double rgba[4]);
// The same for one box drawn on its own: false also where `cr` is not the
// plain case of openBoxTarget.
bool fillBox(cairo_t* cr, const geom::Matrix& m, const double box[4], const double rgba[4]);

}  // namespace nme::display::render
