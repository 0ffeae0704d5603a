#pragma once

// The GPU layer's part in a frame. Once at start-up:
//   installGpuLayer();                      // Stage3D.requestContext3D makes Context3Ds
// Each frame, after "enterFrame" and before the 2D pass:
//   renderGpuLayers(stage);                 // contexts' render methods
// and when the frame is painted, between the stage colour and the display
// list: gpuLayers(stage).

#include <vector>

#include "nme/backend/Pixels.h"

namespace nme::display {
class Stage;
}

namespace nme::display3D {

// A presented frame at its Stage3D position: opaque 0xFFRRGGBB words, row 0
// at the top. Valid until the next frame.
struct GpuLayer {
  int x = 0, y = 0;
  backend::PixelView pixels;
};

// Makes Stage3D.requestContext3D create GPU contexts.
void installGpuLayer();
// Announces the contexts lost on an earlier frame again, then runs the render
// method of every Stage3D's context, in stage3Ds order.
void renderGpuLayers(display::Stage& stage);
// The visible Stage3Ds that have presented a frame, bottom first.
std::vector<GpuLayer> gpuLayers(display::Stage& stage);
// The same into `out`, which keeps its storage from frame to frame.
void gpuLayers(display::Stage& stage, std::vector<GpuLayer>& out);

}  // namespace nme::display3D
