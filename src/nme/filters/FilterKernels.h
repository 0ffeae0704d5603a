#pragma once

#include <cstdint>

#include "nme/backend/Pixels.h"

// The pixel work behind the filters, on premultiplied 0xAARRGGBB pixels.
namespace nme::filters::kernels {

// A blur amount in pixels as the radius of one box pass: the box spans
// 2 * radius + 1 pixels, so amounts below 2 leave the picture as it is.
int blurRadius(double amount);
// The number of box passes a quality asks for (0 to 15).
int passes(int quality);

// Box blur of every channel, `passes` times, reading transparent pixels
// beyond the edges.
void blur(backend::MutablePixelView p, int radiusX, int radiusY, int passes);

// Glows and shadows: the source's alpha (or, inside, its complement) moved
// by (dx, dy), blurred, scaled by strength and painted in the colour, then
// combined with the source.
struct Shade {
  std::uint32_t color = 0;  // 0xRRGGBB
  double alpha = 1;
  int radiusX = 0, radiusY = 0, passes = 1;
  double strength = 1;
  int dx = 0, dy = 0;
  bool inner = false;
  bool knockout = false;    // the shade alone, cut by the source's shape
  bool hideObject = false;  // the shade alone, the source not drawn
};
void shade(backend::MutablePixelView p, const Shade& s);

// The 4 x 5 colour matrix on unpremultiplied colour: each of R', G', B', A'
// is m[0..3] times R, G, B, A plus m[4] (in 0..255 units), clamped.
void colorMatrix(backend::MutablePixelView p, const double m[20]);

}  // namespace nme::filters::kernels
