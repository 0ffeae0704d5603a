/*
 * Keeps one RGB24 image between frames and composites each frame into it, either by copying opaque
 * rows straight to its memory or by letting cairo paint the background and blend the picture over
 * it. The same image is what image() hands out and what writePng encodes, so composite must have
 * run before a PNG can be written. Cairo drawing and direct memory access mix here, so the flush
 * and mark-dirty calls keep the two in step.
 */
#include "nme/backend/window/SoftwareCompositor.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "nme/backend/CairoColor.h"
#include "nme/backend/image/ImageCodec.h"
#include "rt/Error.h"

namespace nme::backend {

SoftwareCompositor::~SoftwareCompositor() {
  if (image_) cairo_surface_destroy(image_);
}

void SoftwareCompositor::composite(const Frame& frame, int width, int height) {
  // A size of zero or less becomes 1, so there is an image with at least one pixel to paint.
  width = width > 0 ? width : 1;
  height = height > 0 ? height : 1;
  // The image is reused while the size stays the same. A new size releases it, so a pointer taken
  // from image() earlier must not be kept across a resize.
  if (!image_ || cairo_image_surface_get_width(image_) != width || cairo_image_surface_get_height(image_) != height) {
    if (image_) cairo_surface_destroy(image_);
    image_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  }
  bool copy = frame.pixels.data && frame.opaque;
  if (copy && frame.pixels.width >= width && frame.pixels.height >= height) {
    // An opaque frame that covers the image leaves the background nowhere to show.
    copyRows(frame.pixels);
    return;
  }
  cairo_t* cr = cairo_create(image_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  setSourceColor(cr, frame.background);
  cairo_paint(cr);
  // An opaque frame smaller than the image: with a 640x480 picture in an 800x600 image, the right
  // 160 columns and bottom 120 rows keep the background just painted.
  if (copy) {
    cairo_destroy(cr);
    copyRows(frame.pixels);
    return;
  }
  if (frame.pixels.data) {
    // Wraps the frame's own pixels without copying them. The const_cast is only for cairo's
    // signature, as the picture serves as a source and is not drawn on.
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

void SoftwareCompositor::copyRows(const PixelView& pixels) {
  cairo_surface_flush(image_);
  // The smaller of both sizes bounds the copy, so a larger frame is cropped and a smaller one
  // leaves the rest of the image alone.
  int width = std::min(cairo_image_surface_get_width(image_), pixels.width);
  int height = std::min(cairo_image_surface_get_height(image_), pixels.height);
  int stride = cairo_image_surface_get_stride(image_);
  unsigned char* data = cairo_image_surface_get_data(image_);
  // Opaque ARGB words read as the same colours in RGB24.
  for (int y = 0; y < height; ++y)
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, pixels.row(y),
                static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  // Tells cairo the memory changed behind its back; without it later drawing could use stale
  // contents.
  cairo_surface_mark_dirty(image_);
}

void SoftwareCompositor::writePng(const std::string& path) const {
  if (!image_) throw rt::Error("Cannot write " + path + ": no frame was drawn yet");
  // Our own encoder at its quick level: a screenshot is often taken while
  // someone waits for the frame (a test, a start-up measurement).
  cairo_surface_flush(image_);
  int width = cairo_image_surface_get_width(image_), height = cairo_image_surface_get_height(image_);
  int stride = cairo_image_surface_get_stride(image_);
  const unsigned char* data = cairo_image_surface_get_data(image_);
  // The cast comes first so that the product is computed in size_t and not in int.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x, out += 4) {
      // Shifts on the whole word give R, G, B whatever the byte order: 0x00336699 becomes 33 66 99
      // FF. RGB24 leaves the top byte undefined, so alpha is written as 0xFF.
      out[0] = static_cast<std::uint8_t>(row[x] >> 16);
      out[1] = static_cast<std::uint8_t>(row[x] >> 8);
      out[2] = static_cast<std::uint8_t>(row[x]);
      out[3] = 0xFF;
    }
  }
  std::vector<std::uint8_t> png = image::encodePng(rgba.data(), width, height);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes what is still buffered, so a late write failure shows in the check below.
  if (file) file.close();
  if (!file) throw rt::Error("Cannot write " + path + ": " + std::strerror(errno ? errno : EIO));
}

}  // namespace nme::backend
