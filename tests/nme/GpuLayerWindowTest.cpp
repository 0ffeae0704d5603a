// The window shows the GPU layer between the stage colour and the display list.

#include <gtest/gtest.h>

#include <cairo.h>

#include "nme/app/Application.h"
#include "nme/app/Headless.h"
#include "nme/backend/gl/Device.h"
#include "nme/display/Shape.h"
#include "nme/display/Stage.h"
#include "nme/display/Stage3D.h"
#include "nme/display3D/Context3D.h"
#include "rt/Function.h"
#include "support/TestUtil.h"

namespace {

std::uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<std::uint32_t*>(row)[x] & 0xFFFFFF;
}

}  // namespace

TEST(GpuLayerWindow, ContextFrameShowsUnderTheDisplayList) {
  if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  nme::app::Headless h(100, 80, 60, 0xFFFFFF);
  auto stage = h.stage();
  auto s3d = stage->get_stage3Ds().at(0);
  s3d->requestContext3D();
  auto ctx = s3d->nmeContext3D();
  ASSERT_TRUE(ctx);
  ctx->configureBackBuffer(100, 80, 0, false);
  ctx->clear(1, 0, 0, 1);
  ctx->present();

  auto shape = std::make_shared<nme::display::Shape>();
  shape->get_graphics()->beginFill(0x0000FF, 1);
  shape->get_graphics()->drawRect(0, 0, 50, 80);
  stage->addChild(shape);
  h.stepFrames(1);

  qntest::TempDir tmp("gpu-layer");
  std::string path = tmp.path("shot.png");
  h.capture(path);
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(pixelAt(png, 10, 40), 0x0000FFu);  // the display list on top
  EXPECT_EQ(pixelAt(png, 90, 40), 0xFF0000u);  // the GPU frame beneath it
  cairo_surface_destroy(png);
}

// A context that presents each frame is painted each frame; one that stops
// presenting, or moves nothing, leaves the window idle.
TEST(GpuLayerWindow, FramesArePaintedWhenTheContextPresentsOrItsLayerMoves) {
  if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  nme::app::Headless h(100, 80, 60, 0xFFFFFF);
  auto s3d = h.stage()->get_stage3Ds().at(0);
  s3d->requestContext3D();
  auto ctx = s3d->nmeContext3D();
  ASSERT_TRUE(ctx);
  ctx->configureBackBuffer(40, 40, 0, false);
  int presents = 0;
  ctx->setRenderMethod(rt::makeFunction(
      [&](rt::DynamicArgs) {
        ctx->clear(presents % 2, 0, 0, 1);
        ctx->present();
        ++presents;
        return rt::Dynamic();
      },
      1));
  auto paints = [] { return nme::app::Application::loop()->paintCount(); };
  h.stepFrames(1);
  int before = paints();
  h.stepFrames(10);
  EXPECT_EQ(paints(), before + 10);

  ctx->removeRenderMethod();
  h.stepFrames(1);
  before = paints();
  h.stepFrames(10);
  EXPECT_EQ(paints(), before);

  s3d->x = 30;  // the layer moves: a plain field, no setter marks it
  h.stepFrames(1);
  EXPECT_EQ(paints(), before + 1);
  h.stepFrames(10);
  EXPECT_EQ(paints(), before + 1);
}
