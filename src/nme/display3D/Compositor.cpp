/*
 * Ties Stage3Ds to their GPU contexts. The installed factory answers a request with a new
 * Context3D, renderGpuLayers handles pending restores and then runs render methods, and gpuLayers
 * collects the frames those contexts have presented.
 */
#include "nme/display3D/Compositor.h"

#include <cmath>

#include "nme/backend/gl/GpuContext.h"
#include "nme/display/Stage.h"
#include "nme/display3D/Context3D.h"

namespace nme::display3D {

void installGpuLayer() {
  display::Stage3D::setContextFactory([](display::Stage3D& owner, const std::string&) -> rt::ObjectPtr {
    return std::make_shared<Context3D>(&owner);
  });
}

void renderGpuLayers(display::Stage& stage) {
  for (const display::Stage3DPtr& s3d : stage.get_stage3Ds()) {
    // The restore comes first, so the context fetched on the next line is the one it left in
    // place.
    if (s3d->nmeRestorePending()) s3d->nmeRestoreContext();
    if (auto ctx = s3d->nmeContext3D()) ctx->nmeRunRenderMethod();
  }
}

std::vector<GpuLayer> gpuLayers(display::Stage& stage) {
  std::vector<GpuLayer> layers;
  gpuLayers(stage, layers);
  return layers;
}

void gpuLayers(display::Stage& stage, std::vector<GpuLayer>& layers) {
  layers.clear();
  for (const display::Stage3DPtr& s3d : stage.get_stage3Ds()) {
    auto ctx = s3d->nmeContext3D();
    if (!s3d->visible || !ctx) continue;
    backend::gl::GpuContext& gpu = ctx->nmeRender();
    const std::vector<std::uint32_t>& frame = gpu.presentedFrame();
    if (frame.empty()) continue;
    // Positions round half away from zero: 10.5 gives 11, -10.5 gives -11. The view borrows the
    // frame's pixels, with a stride of four bytes per pixel.
    layers.push_back(GpuLayer{static_cast<int>(std::lround(s3d->x)), static_cast<int>(std::lround(s3d->y)),
                              backend::PixelView{frame.data(), gpu.presentedWidth() * 4, gpu.presentedWidth(),
                                                 gpu.presentedHeight()}});
  }
}

}  // namespace nme::display3D
