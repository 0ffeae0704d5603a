#pragma once

#include <string>

#include "nme/backend/window/WindowBackend.h"

typedef struct _cairo_surface cairo_surface_t;

namespace nme::backend {

// Composites a frame in memory: the stage colour, then the 2D surface over
// it. Windows without a GPU layer present the result; it is also what
// screenshots save.
class SoftwareCompositor {
 public:
  SoftwareCompositor() = default;
  SoftwareCompositor(const SoftwareCompositor&) = delete;
  SoftwareCompositor& operator=(const SoftwareCompositor&) = delete;
  ~SoftwareCompositor();

  // Composites into an opaque RGB24 image of the given size.
  void composite(const Frame& frame, int width, int height);
  // The last composited image; null before the first frame.
  cairo_surface_t* image() const { return image_; }
  // Raises an error naming the file when nothing was composited yet or the
  // file cannot be written.
  void writePng(const std::string& path) const;

 private:
  // The frame's pixels into the top left of the image.
  void copyRows(const PixelView& pixels);

  cairo_surface_t* image_ = nullptr;
};

}  // namespace nme::backend
