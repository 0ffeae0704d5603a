#pragma once

#include <optional>
#include <vector>

#include "nme/display3D/Compositor.h"
#include "nme/backend/window/WindowBackend.h"

typedef struct _cairo_surface cairo_surface_t;

namespace nme::display {
class Stage;
}

namespace nme::display::render {

// Paints a window's 2D picture at the stage's size into a frame it keeps
// between calls: the display list alone, or, when GPU layers show, the stage
// colour, the layers over it and the display list on top.
class FramePainter {
 public:
  FramePainter() = default;
  FramePainter(const FramePainter&) = delete;
  FramePainter& operator=(const FramePainter&) = delete;
  ~FramePainter();

  // Paints the picture into `into` when given one of the stage's size and
  // no GPU layer shows (the window's own pixels), else into the frame it
  // keeps.
  void paint(Stage& stage, const std::vector<display3D::GpuLayer>& layers,
             const std::optional<backend::MutablePixelView>& into = std::nullopt);
  // The last picture over the stage colour; valid until the next paint.
  backend::Frame frame(std::uint32_t background) const;

 private:
  cairo_surface_t* surface_ = nullptr;
  backend::PixelView painted_;  // where the last picture lies
  bool opaque_ = false;         // every pixel of the last picture
};

}  // namespace nme::display::render
