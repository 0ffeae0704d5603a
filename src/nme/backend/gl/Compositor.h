#pragma once

// The window back end's view of the GPU layer. Once at start-up:
//   installGpuLayer();                      // Stage3D.requestContext3D makes Context3Ds
// Each frame, after
// "enterFrame" and before the 2D pass:
//   renderGpuLayers(stage);                 // contexts' render methods
// and when composing the window, over the stage colour and under the
// display list:
//   compositeGpuLayers(stage, cr);          // or gpuLayers(stage) for raw pixels

#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;

namespace nme::display {
class Stage;
}

namespace nme::backend::gl {

// A presented frame at its Stage3D position: opaque 0xFFRRGGBB words, row 0
// at the top, `width` words a row. Valid until the next frame.
struct GpuLayer {
  int x = 0, y = 0, width = 0, height = 0;
  const std::uint32_t* pixels = nullptr;
};

// Makes Stage3D.requestContext3D create GPU contexts.
void installGpuLayer();
// Announces the contexts lost on an earlier frame again, then runs the render
// method of every Stage3D's context, in stage3Ds order.
void renderGpuLayers(display::Stage& stage);
// The visible Stage3Ds that have presented a frame, bottom first.
std::vector<GpuLayer> gpuLayers(display::Stage& stage);
// Paints gpuLayers(stage) into cr.
void compositeGpuLayers(display::Stage& stage, cairo_t* cr);

}  // namespace nme::backend::gl
