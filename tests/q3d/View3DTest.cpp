// The 3D view: its frame on a real GPU context composited under the 2D
// display list, what its setters hand on, its coordinates, and what
// disposal gives back.

#include <cmath>
#include <memory>
#include <vector>

#include "ViewTestSupport.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage3D.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/LensBase.h"
#include "q3d/core/managers/RTTBufferManager.h"
#include "q3d/core/managers/Stage3DManager.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "nme/backend/gl/GpuContext.h"
#include "q3d/core/pick/RaycastPicker.h"
#include "q3d/core/render/DefaultRenderer.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/textures/Texture2DBase.h"

namespace viewtest {
namespace {

using q3d::containers::View3D;
using q3d::core::managers::Stage3DProxy;

// Needs a real device, or the fixture skips. `addView` hooks a render to the stage's frame event,
// so each `stepFrames(1)` draws the 3D image and composites the display list, and `framePixel`
// then reads the finished frame.
TEST_F(ViewOnStage, DrawsItsSceneUnderTheDisplayList) {
  addView();
  view->set_backgroundColor(0x204060);
  // The quad spans -200 to 200 around the point the camera faces: large enough to cover the middle
  // pixel, small enough to leave the corner at (62, 62) showing the background.
  addQuad(0, 0, 400, 0xff0000, "red");
  // A 2D square over the top left corner of the view.
  auto sprite = std::make_shared<nme::display::Sprite>();
  sprite->get_graphics()->beginFill(0x00ff00);
  sprite->get_graphics()->drawRect(0, 0, 8, 8);
  stage->addChild(sprite);
  app->stepFrames(1);
  EXPECT_EQ(view->get_width(), W) << "a view of size 0 takes the stage's";
  // The first frame has no earlier one to measure from, so its delta is 0; the second frame below
  // must give a positive one.
  EXPECT_EQ(view->get_deltaTime(), 0);
  EXPECT_EQ(view->get_renderedFacesCount(), 2);
  EXPECT_EQ(framePixel(W / 2, H / 2), 0xff0000u);
  EXPECT_EQ(framePixel(W - 2, H - 2), 0x204060u);
  EXPECT_EQ(framePixel(2, 2), 0x00ff00u) << "the 2D display list lies over the 3D image";
  app->stepFrames(1);
  EXPECT_GT(view->get_deltaTime(), 0);

  // Moving the camera to the right moves the quad to the left.
  view->get_camera()->set_x(400);
  // Seen from x = 400 the quad spans -600 to -200, so the ray through the middle pixel misses it
  // while the left edge still meets it.
  app->stepFrames(1);
  EXPECT_EQ(framePixel(2, H / 2), 0xff0000u);
  EXPECT_EQ(framePixel(W / 2, H / 2), 0x204060u);
}

// The view's place on the stage is the sum of its parents' offsets and its own: 16 + 0 across and
// 0 + 8 down. The holder moves only after the view was added, so the proxy must pick the position
// up at render time. `render` is called directly here, without a frame listener.
TEST_F(ViewOnStage, AViewAwayFromTheOriginMovesItsSlot) {
  auto holder = std::make_shared<nme::display::Sprite>();
  stage->addChild(holder);
  auto v = std::make_shared<View3D>();
  // Handing the view to the fixture lets `TearDown` dispose it while the program still exists.
  view = v;
  v->set_width(32);
  v->set_height(32);
  holder->addChild(v);
  holder->set_x(16);
  v->set_y(8);
  v->render();
  const auto& proxy = *v->get_stage3DProxy();
  EXPECT_EQ(proxy.get_x(), 16) << "a moved parent moves the image on the next frame";
  EXPECT_EQ(proxy.get_y(), 8);
  EXPECT_EQ(proxy.get_width(), 32);
}

TEST(View3DProperties, SettersReachTheRendererAndTheFlags) {
  // This view never joins a stage, so the test needs no GPU device, and the `render` at its end
  // has no proxy to draw with.
  View3D view;
  auto& renderer = *view.get_renderer();
  // The packed colour is split into fractions of 255: 0xff gives 1, 0x80 is 128 and gives 128 /
  // 255, 0x00 gives 0.
  view.set_backgroundColor(0xff8000);
  EXPECT_DOUBLE_EQ(renderer.get_backgroundR(), 1);
  EXPECT_DOUBLE_EQ(renderer.get_backgroundG(), 128 / 255.0);
  EXPECT_DOUBLE_EQ(renderer.get_backgroundB(), 0);
  // Alpha is clamped to 0..1, and the setter returns the clamped value, not the one passed in: 1.5
  // comes back as 1, and -0.2 below reaches the renderer as 0.
  EXPECT_DOUBLE_EQ(view.set_backgroundAlpha(1.5), 1);
  EXPECT_DOUBLE_EQ(view.get_backgroundAlpha(), 1);
  view.set_backgroundAlpha(-0.2);
  EXPECT_DOUBLE_EQ(renderer.get_backgroundAlpha(), 0);

  view.set_width(200);
  view.set_height(100);
  // The lens follows the view's size: 200 / 100 = 2.
  EXPECT_DOUBLE_EQ(view.get_camera()->get_lens()->get_aspectRatio(), 2);
  EXPECT_DOUBLE_EQ(renderer.get_viewWidth(), 200);
  // The size changes above may have raised these flags, so they are lowered by hand; whatever is
  // up afterwards can only come from the repeated width.
  view._scissorRectDirty = view._backBufferInvalid = false;
  view.set_width(200);
  EXPECT_FALSE(view._scissorRectDirty) << "the same width raises nothing";
  EXPECT_FALSE(view._backBufferInvalid);
  view.set_shareContext(false);
  EXPECT_FALSE(view._globalPosDirty);

  // The camera's centre is the view's centre; rays and unprojection use
  // the view's own size.
  auto centre = view.project(std::make_shared<nme::geom::Vector3D>(0, 0, 0));
  // Half of 200 by 100, so the projection works in the view's pixels, not in normalised
  // coordinates.
  EXPECT_DOUBLE_EQ(centre->x, 100);
  EXPECT_DOUBLE_EQ(centre->y, 50);
  auto ray = view.getRay(100, 50, 1);
  EXPECT_NEAR(ray->x, 0, 1e-9);
  EXPECT_NEAR(ray->y, 0, 1e-9);
  EXPECT_GT(ray->z, 0);
  // A round trip from the right edge, at half height and depth 1000: `project` must undo
  // `unproject`. The tolerance allows for rounding in the matrix arithmetic.
  auto far = view.unproject(200, 50, 1000);
  auto back = view.project(far);
  EXPECT_NEAR(back->x, 200, 1e-6);
  EXPECT_NEAR(back->y, 50, 1e-6);

  EXPECT_THROW(view.set_camera(nullptr), rt::Error);
  EXPECT_THROW(view.render(), rt::Error) << "no proxy before the stage";
}

TEST(View3DProperties, ARendererReplacedTakesTheViewsSettings) {
  View3D view;
  view.set_backgroundColor(0x0000ff);
  view.set_width(50);
  auto old = view.get_renderer();
  auto next = std::make_shared<q3d::core::render::DefaultRenderer>();
  // Colour and width were set before the new renderer existed, so it can have them only if
  // `set_renderer` copies the view's state over. The collector must likewise be given the view's
  // camera.
  view.set_renderer(next);
  EXPECT_DOUBLE_EQ(next->get_backgroundB(), 1);
  EXPECT_DOUBLE_EQ(next->get_viewWidth(), 50);
  EXPECT_EQ(view.get_entityCollector()->get_camera(), view.get_camera());
}

// A refused camera, scene or renderer (none, or a value of another kind,
// which converts to none) leaves the view with what it had; a disposed view
// refuses use with an error.
TEST(View3DProperties, RefusedValuesKeepWhatTheViewHadAndADisposedViewRefusesUse) {
  auto view = std::make_shared<View3D>();
  const auto camera = view->get_camera();
  const auto scene = view->get_scene();
  const auto renderer = view->get_renderer();
  const auto collector = view->get_entityCollector();
  // Setting by name takes the reflected path, where a value is converted before the setter sees
  // it.
  rt::Dynamic v = rt::Dynamic::fromObject(view);
  for (const char* name : {"camera", "scene", "renderer"})
    for (const rt::Dynamic& wrong : {rt::Dynamic(), rt::Dynamic("a text"), rt::Dynamic(1e-07)})
      EXPECT_THROW(v.set(name, wrong), rt::Error) << name << " = " << wrong.toString();
  EXPECT_EQ(view->get_camera(), camera);
  EXPECT_EQ(view->get_scene(), scene);
  EXPECT_EQ(view->get_renderer(), renderer);
  EXPECT_EQ(view->get_entityCollector(), collector);
  // Getting the old renderer back is not enough: a new height must still reach it, so the refusals
  // left it connected.
  view->set_height(120);
  EXPECT_DOUBLE_EQ(renderer->get_viewHeight(), 120);
  view->set_renderer(renderer);  // the same one again is kept, not disposed
  EXPECT_EQ(view->get_renderer(), renderer);

  view->dispose();
  EXPECT_THROW(view->set_height(1), rt::Error);
  EXPECT_THROW(view->set_width(1), rt::Error);
  EXPECT_THROW(view->set_backgroundColor(0xff), rt::Error);
  EXPECT_THROW(view->set_antiAlias(2), rt::Error);
  EXPECT_THROW(view->render(), rt::Error);
  EXPECT_THROW(view->set_renderer(std::make_shared<q3d::core::render::DefaultRenderer>()), rt::Error);
  // The refusal must also hold when the height is set by name.
  EXPECT_THROW(v.set("height", rt::Dynamic(300)), rt::Error);
  EXPECT_NO_THROW(view->dispose());
}

TEST_F(ViewOnStage, ManyViewsMadeAndDisposedLeaveNothingBehind) {
  // The counters are static and may already count other tests' buffers, so the end is compared
  // with these values, not with zero.
  const int vertexBuffers = Stage3DProxy::vertexBufferCount, indexBuffers = Stage3DProxy::indexBufferCount;
  std::weak_ptr<View3D> last;
  std::vector<std::weak_ptr<nme::display3D::Context3D>> contexts;
  for (int i = 0; i < 1000; ++i) {
    auto v = std::make_shared<View3D>();
    stage->addChild(v);
    // Ten of the thousand views draw, the first at i = 0; the others only join and leave the
    // stage.
    if (i % 100 == 0) {
      // Every hundredth draws a scene, with filters' and pickers' resources.
      view = v;
      addQuad(0, 0, 100, 0x00ff00, "q");
      v->set_mousePicker(q3d::core::pick::PickingType::get_SHADER());
      v->render();
      // Taken before `dispose`, while the view still has its proxy, and held weakly so that the
      // list itself keeps no context alive.
      contexts.push_back(v->get_stage3DProxy()->get_context3D());
    }
    // The second call checks that disposing twice is harmless.
    v->dispose();
    v->dispose();
    EXPECT_EQ(v->get_parent(), nullptr);
    last = v;
    // With the fixture's reference gone, `v` is the last strong one held here, so the view can die
    // at the end of the pass.
    view = nullptr;
  }
  EXPECT_TRUE(last.expired()) << "nothing keeps a disposed view alive";
  EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers);
  EXPECT_EQ(Stage3DProxy::indexBufferCount, indexBuffers);
  EXPECT_EQ(q3d::core::managers::RTTBufferManager::numInstances(), 0);
  auto manager = q3d::core::managers::Stage3DManager::getInstance(stage);
  EXPECT_EQ(manager->get_numProxySlotsUsed(), 0);
  for (const auto& weak : contexts) {
    // A context that is already destroyed has nothing left to count; one that survives must hold
    // no live resources.
    if (auto c = weak.lock()) {
      EXPECT_EQ(c->nmeRender().liveResources(), 0u);
    }
  }
}

TEST_F(ViewOnStage, ASharedContextStaysWithItsOwner) {
  auto v = std::make_shared<View3D>();
  view = v;
  v->set_shareContext(true);
  auto manager = q3d::core::managers::Stage3DManager::getInstance(stage);
  // The test takes this proxy itself, so the test, not the view, has to dispose it.
  auto proxy = manager->getFreeStage3DProxy();
  v->set_stage3DProxy(proxy);
  stage->addChild(v);
  v->dispose();
  // With the context shared, `dispose` must let go of the proxy without ending it; the context has
  // to remain usable for its other users.
  EXPECT_FALSE(proxy->get_disposed());
  EXPECT_NE(proxy->get_context3D(), nullptr);
  proxy->dispose();
}

}  // namespace
}  // namespace viewtest
