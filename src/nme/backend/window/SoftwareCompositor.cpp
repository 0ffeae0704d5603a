#include "nme/backend/window/SoftwareCompositor.h"

#include <cairo.h>

#include "nme/backend/CairoColor.h"
#include "rt/Error.h"

namespace nme::backend {

SoftwareCompositor::~SoftwareCompositor() {
  if (image_) cairo_surface_destroy(image_);
}

void SoftwareCompositor::composite(const Frame& frame, int width, int height) {
  width = width > 0 ? width : 1;
  height = height > 0 ? height : 1;
  if (!image_ || cairo_image_surface_get_width(image_) != width || cairo_image_surface_get_height(image_) != height) {
    if (image_) cairo_surface_destroy(image_);
    image_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  }
  cairo_t* cr = cairo_create(image_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  setSourceColor(cr, frame.background);
  cairo_paint(cr);
  if (frame.pixels.data) {
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(frame.pixels.data)), CAIRO_FORMAT_ARGB32,
        frame.pixels.width, frame.pixels.height, frame.pixels.stride);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(picture);
  }
  cairo_destroy(cr);
  cairo_surface_flush(image_);
}

void SoftwareCompositor::writePng(const std::string& path) const {
  if (!image_) throw rt::Error("Cannot write " + path + ": no frame was drawn yet");
  cairo_status_t status = cairo_surface_write_to_png(image_, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
    throw rt::Error("Cannot write " + path + ": " + cairo_status_to_string(status));
}

}  // namespace nme::backend
