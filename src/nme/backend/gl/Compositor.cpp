/*
 * Connects Stage3D objects to GPU contexts, runs their render methods and paints the frames they
 * presented into a cairo target. Layers only borrow the pixels held by each RenderContext, so they
 * have to be used before that frame changes.
 */
#include "nme/backend/gl/Compositor.h"

#include <cairo.h>

#include <cmath>

#include "nme/backend/gl/RenderContext.h"
#include "nme/display/Stage.h"
#include "nme/display3D/Context3D.h"

namespace nme::backend::gl {

void installGpuLayer() {
  display::Stage3D::setContextFactory([](display::Stage3D& owner, const std::string&) -> rt::ObjectPtr {
    return std::make_shared<display3D::Context3D>(&owner);
  });
}

void renderGpuLayers(display::Stage& stage) {
  for (const display::Stage3DPtr& s3d : stage.get_stage3Ds()) {
    // Restoring comes before the context is fetched, so the render method runs on whatever context
    // the restore leaves in place. Hidden Stage3Ds are rendered too; visibility counts only in
    // gpuLayers.
    if (s3d->nmeRestorePending()) s3d->nmeRestoreContext();
    if (auto ctx = s3d->nmeContext3D()) ctx->nmeRunRenderMethod();
  }
}

std::vector<GpuLayer> gpuLayers(display::Stage& stage) {
  std::vector<GpuLayer> layers;
  for (const display::Stage3DPtr& s3d : stage.get_stage3Ds()) {
    auto ctx = s3d->nmeContext3D();
    if (!s3d->visible || !ctx) continue;
    RenderContext& rc = ctx->nmeRender();
    const std::vector<std::uint32_t>& frame = rc.presentedFrame();
    if (frame.empty()) continue;
    // Positions round to whole pixels, halves away from zero: 10.5 becomes 11.
    layers.push_back(GpuLayer{static_cast<int>(std::lround(s3d->x)), static_cast<int>(std::lround(s3d->y)),
                              rc.presentedWidth(), rc.presentedHeight(), frame.data()});
  }
  return layers;
}

void compositeGpuLayers(display::Stage& stage, cairo_t* cr) {
  for (const GpuLayer& l : gpuLayers(stage)) {
    // Wraps the pixels without copying. The cast drops const only to fit cairo's signature, as a
    // source surface is just read.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(l.pixels)), CAIRO_FORMAT_RGB24, l.width, l.height,
        l.width * 4);
    cairo_save(cr);
    cairo_set_source_surface(cr, s, l.x, l.y);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
  }
}

}  // namespace nme::backend::gl
