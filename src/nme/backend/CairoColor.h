#pragma once

#include <cairo.h>

#include <cstdint>

namespace nme::backend {

// Sets the cairo source to a 0xRRGGBB colour at an alpha.
inline void setSourceColor(cairo_t* cr, std::uint32_t rgb, double alpha = 1) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

}  // namespace nme::backend
