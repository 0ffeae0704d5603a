/*
 * Paints one window picture through cairo and remembers where it landed. paint() picks the
 * destination, either the caller's pixels or a kept surface that is remade when the size changes,
 * then draws the stage alone or the GPU layers with the display list over them. It records the
 * pixels and whether they are opaque, and frame() hands both on with a background colour, so
 * paint() has to run first for a frame to hold a picture.
 */
#include "nme/display/render/FramePainter.h"

#include <cairo.h>

#include <algorithm>

#include "nme/backend/CairoColor.h"
#include "nme/display/Stage.h"
#include "nme/display/render/Painter.h"

namespace nme::display::render {
namespace {

struct Context {
  cairo_t* cr;
  explicit Context(cairo_surface_t* s) : cr(cairo_create(s)) {}
  ~Context() { cairo_destroy(cr); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

}  // namespace

FramePainter::~FramePainter() {
  if (surface_) cairo_surface_destroy(surface_);
}

void FramePainter::paint(Stage& stage, const std::vector<display3D::GpuLayer>& layers,
                         const std::optional<backend::MutablePixelView>& into) {
  // A stage of size 0 x 0 is painted as 1 x 1, so the picture has at least one pixel.
  int w = std::max(stage.get_stageWidth(), 1), h = std::max(stage.get_stageHeight(), 1);
  cairo_surface_t* target = nullptr;
  if (into && layers.empty() && into->width == w && into->height == h) {
    // Painted where the window shows it, the frame of its own untouched.
    target = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(into->data), CAIRO_FORMAT_ARGB32, w,
                                                 h, into->stride);
    // cairo may refuse the given stride; the kept frame then takes over.
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(target);
      target = nullptr;
    }
  }
  if (!target) {
    if (!surface_ || cairo_image_surface_get_width(surface_) != w || cairo_image_surface_get_height(surface_) != h) {
      if (surface_) cairo_surface_destroy(surface_);
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    // A second reference: the one destroy at the end then suits both kinds of target and leaves
    // surface_ alive.
    target = cairo_surface_reference(surface_);
  }
  painted_ = {};
  if (cairo_surface_status(target) == CAIRO_STATUS_SUCCESS)
    painted_ = backend::PixelView{reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(target)),
                                  cairo_image_surface_get_stride(target), w, h};
  {
    Context c(target);
    cairo_t* cr = c.cr;
    if (layers.empty()) {
      // The stage colour covers the picture unless the stage has no size.
      bool covered = stage.get_stageWidth() >= w && stage.get_stageHeight() >= h;
      // With a stage 0 wide, w is 1 and 0 >= 1 fails, so what the surface held before is cleared
      // first.
      if (!covered) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      }
      opaque_ = renderStage(stage, cr) && covered;
    } else {
      // The GPU layers lie between the stage colour and the display list.
      // The colour shows only where no layer covers it; the layers are
      // opaque, so each is copied as it stands.
      const display3D::GpuLayer& bottom = layers.front();
      // Testing the bottom layer is enough: when it spans the picture, the colour cannot show.
      if (bottom.x > 0 || bottom.y > 0 || bottom.x + bottom.pixels.width < w || bottom.y + bottom.pixels.height < h) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        backend::setSourceColor(cr, stage.color);
        cairo_paint(cr);
      }
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      for (const display3D::GpuLayer& l : layers) {
        // RGB24 makes cairo ignore the top byte of each pixel, so a layer counts as opaque
        // whatever that byte holds.
        cairo_surface_t* s = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(l.pixels.data)), CAIRO_FORMAT_RGB24,
            l.pixels.width, l.pixels.height, l.pixels.stride);
        cairo_save(cr);
        cairo_rectangle(cr, l.x, l.y, l.pixels.width, l.pixels.height);
        cairo_clip(cr);
        cairo_set_source_surface(cr, s, l.x, l.y);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(s);
      }
      // Without a background, renderStage leaves the operator as it finds it, and the display list
      // needs OVER.
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      // The colour and the layers leave no pixel uncovered.
      opaque_ = renderStage(stage, cr, false);
    }
  }
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
}

backend::Frame FramePainter::frame(std::uint32_t background) const {
  backend::Frame f;
  f.background = background;
  if (painted_.data) {
    f.opaque = opaque_;
    f.pixels = painted_;
  }
  return f;
}

}  // namespace nme::display::render
