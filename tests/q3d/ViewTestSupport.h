#pragma once

// A 3D view on the stage of a headless program, rendered once per frame
// from the stage's frame event, with the composited frame read back.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "nme/app/Headless.h"
#include "nme/backend/gl/Device.h"
#include "nme/backend/window/headless/HeadlessWindow.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/containers/View3D.h"
#include "q3d/core/managers/AGALProgram3DCache.h"
#include "q3d/events/MouseEvent3D.h"
#include "q3d/filters/Filter3DBase.h"
#include "q3d/filters/tasks/Filter3DTaskBase.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/textures/BitmapCubeTexture.h"

namespace viewtest {

class ViewOnStage : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 64;

  ViewOnStage() = default;
  ViewOnStage(int width, int height) : stageWidth(width), stageHeight(height) {}

  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    app = std::make_unique<nme::app::Headless>(stageWidth, stageHeight);
    stage = app->stage();
  }

  void TearDown() override {
    if (view && !view->get_disposed()) view->dispose();
    view = nullptr;
    app = nullptr;
    q3d::core::managers::AGALProgram3DCache::disposeCache();
  }

  // The view on the stage, drawn in every frame.
  template <class V = q3d::containers::View3D, class... A>
  std::shared_ptr<V> addView(A&&... args) {
    auto v = std::make_shared<V>(std::forward<A>(args)...);
    view = v;
    stage->addChild(v);
    std::weak_ptr<V> weak = v;
    stage->addEventListener(nme::events::Event::ENTER_FRAME, [weak](nme::events::Event&) {
      if (auto live = weak.lock(); live && !live->get_disposed()) live->render();
    });
    return v;
  }

  // A quad of the scene in the z = 0 plane, seen by the default camera.
  std::shared_ptr<q3d::entities::Mesh> addQuad(double x, double y, double size, unsigned color,
                                               const std::string& name) {
    auto mesh = rendertest::quad(size, size, std::make_shared<q3d::materials::ColorMaterial>(color));
    mesh->set_x(x);
    mesh->set_y(y);
    mesh->set_name(name);
    mesh->set_mouseEnabled(true);
    view->get_scene()->addChild(mesh);
    return mesh;
  }

  // 0xRRGGBB of the last composited frame.
  std::uint32_t framePixel(int x, int y) const {
    cairo_surface_t* frame = app->backend().lastFrame();
    if (!frame) return 0xdeadbeef;
    cairo_surface_flush(frame);
    const unsigned char* data = cairo_image_surface_get_data(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xffffff;
  }

  // The whole last composited frame, opaque.
  nme::display::BitmapDataPtr frame() const {
    auto out = std::make_shared<nme::display::BitmapData>(stageWidth, stageHeight, false, 0);
    for (int y = 0; y < stageHeight; ++y)
      for (int x = 0; x < stageWidth; ++x) out->setPixel(x, y, framePixel(x, y));
    return out;
  }

  const int stageWidth = W, stageHeight = H;

  std::unique_ptr<nme::app::Headless> app;
  std::shared_ptr<nme::display::Stage> stage;
  std::shared_ptr<q3d::containers::View3D> view;
};

// One colour per face of a sky box: +x, -x, +y, -y, +z, -z.
constexpr unsigned FACES[6] = {0xff0000, 0x00ffff, 0x00ff00, 0xff00ff, 0x0000ff, 0xffff00};

inline std::shared_ptr<q3d::textures::BitmapCubeTexture> coloredCube() {
  auto face = [](unsigned color) { return std::make_shared<nme::display::BitmapData>(4, 4, false, color); };
  return std::make_shared<q3d::textures::BitmapCubeTexture>(face(FACES[0]), face(FACES[1]), face(FACES[2]),
                                                            face(FACES[3]), face(FACES[4]), face(FACES[5]));
}

// Writes "type:name" for each 3D mouse event the objects receive.
inline void record(const std::shared_ptr<q3d::entities::Mesh>& mesh, std::vector<std::string>& log) {
  using E = q3d::events::MouseEvent3D;
  for (const char* type : {E::MOUSE_OVER, E::MOUSE_OUT, E::MOUSE_MOVE, E::MOUSE_DOWN, E::MOUSE_UP, E::CLICK,
                           E::DOUBLE_CLICK, E::MOUSE_WHEEL}) {
    std::weak_ptr<q3d::entities::Mesh> weak = mesh;
    mesh->addEventListener(type, [&log, weak](E& e) {
      auto m = weak.lock();
      // Bubbling brings children's events too: only the object's own.
      if (m && e.object == m) log.push_back(e.type + ":" + m->get_name());
    });
  }
}

// A post filter that swaps the red and blue of its input.
struct SwapTask : q3d::filters::tasks::Filter3DTaskBase {
  std::string getFragmentCode() override { return "tex ft0, v0, fs0 <2d,nearest,clamp>\nmov oc, ft0.zyxw\n"; }
};
struct SwapFilter : q3d::filters::Filter3DBase {
  SwapFilter() { addTask(std::make_shared<SwapTask>()); }
  void update(const ProxyPtr&, const std::shared_ptr<q3d::cameras::Camera3D>&) override { ++updates; }
  int updates = 0;
};

}  // namespace viewtest
