// 3D mouse and touch events: a scripted pointer over a view on the stage
// of a headless program, picked on the CPU and on the GPU.

#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "nme/events/TouchEvent.h"
#include "q3d/core/managers/Mouse3DManager.h"
#include "q3d/core/managers/Stage3DManager.h"
#include "q3d/core/managers/Touch3DManager.h"
#include "q3d/core/pick/IPickerView.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/core/pick/RaycastPicker.h"
#include "q3d/core/pick/ShaderPicker.h"
#include "q3d/events/TouchEvent3D.h"
#include "rt/Reflect.h"

namespace viewtest {
namespace {

using Log = std::vector<std::string>;

// Two quads side by side: A left of the centre, B right of it. With the
// default camera 1000 away and a 64-pixel view, A covers pixels 18 to 29
// across, B 35 to 45, both 27 to 37 down.
class Pointer : public ViewOnStage {
 public:
  void build() {
    addView();
    a = addQuad(-150, 0, 200, 0xff0000, "A");
    b = addQuad(150, 0, 200, 0x0000ff, "B");
    record(a, log);
    record(b, log);
  }
  // The events dispatched by the next frame.
  Log frame() {
    log.clear();
    app->stepFrames(1);
    return log;
  }

  std::shared_ptr<q3d::entities::Mesh> a, b;
  Log log;
};

void scriptedPointer(Pointer& t, nme::app::Headless& app) {
  app.mouseMove(24, 32);
  EXPECT_EQ(t.frame(), (Log{"mouseOver3d:A"}));
  app.mouseMove(25, 32);
  EXPECT_EQ(t.frame(), (Log{"mouseMove3d:A"}));
  // Straight from A onto B: the move still carries the old pick.
  app.mouseMove(40, 32);
  EXPECT_EQ(t.frame(), (Log{"mouseMove3d:A", "mouseOut3d:A", "mouseOver3d:B"}));
  app.click(40, 32);
  EXPECT_EQ(t.frame(), (Log{"mouseMove3d:B", "mouseDown3d:B", "mouseUp3d:B", "click3d:B"}));
  app.mouseMove(5, 5);
  EXPECT_EQ(t.frame(), (Log{"mouseMove3d:B", "mouseOut3d:B"}));
  // A click on empty space picks nothing and dispatches nothing.
  app.click(5, 5);
  EXPECT_EQ(t.frame(), Log{});
}

TEST_F(Pointer, OverMoveOutAndClickWithTheRayPicker) {
  build();
  app->stepFrames(1);
  scriptedPointer(*this, *app);
}

TEST_F(Pointer, OverMoveOutAndClickWithTheGpuPicker) {
  build();
  view->set_mousePicker(std::make_shared<q3d::core::pick::ShaderPicker>());
  app->stepFrames(1);
  scriptedPointer(*this, *app);
}

TEST_F(Pointer, EventsCarryTheHitAndBubbleToWhatLetsThemThrough) {
  build();
  std::shared_ptr<q3d::events::MouseEvent3D> over;
  a->addEventListener(q3d::events::MouseEvent3D::MOUSE_OVER,
                      [&](q3d::events::MouseEvent3D& e) { over = std::static_pointer_cast<q3d::events::MouseEvent3D>(e.clone()); });
  app->stepFrames(1);
  // Up and left of A's middle: the hit lies there on its face.
  app->mouseMove(20, 28);
  frame();
  ASSERT_TRUE(over);
  EXPECT_EQ(over->object, a);
  EXPECT_NEAR(over->localPosition->z, 0, 1e-6);
  EXPECT_LT(over->localPosition->x, -20);
  EXPECT_GT(over->localPosition->y, 20);
  EXPECT_NEAR(over->localNormal->z, -1, 1e-9);

  // A container that does not let mouse events through to its child
  // takes its child's events itself.
  auto outer = std::make_shared<q3d::containers::ObjectContainer3D>();
  auto holder = std::make_shared<q3d::containers::ObjectContainer3D>();
  view->get_scene()->addChild(outer);
  outer->addChild(holder);
  holder->addChild(b);
  holder->set_mouseChildren(false);
  Log held;
  holder->addEventListener(q3d::events::MouseEvent3D::MOUSE_OVER,
                           [&](q3d::events::MouseEvent3D& e) { held.push_back(e.object == b ? "B" : "?"); });
  app->mouseMove(40, 32);
  EXPECT_EQ(frame(), (Log{"mouseMove3d:A", "mouseOut3d:A"})) << "a picker of mouse-enabled objects passes B by";
  auto everything = std::make_shared<q3d::core::pick::RaycastPicker>();
  everything->set_onlyMouseEnabled(false);
  view->set_mousePicker(everything);
  app->mouseMove(41, 32);
  EXPECT_EQ(frame(), Log{}) << "B's own listener hears nothing";
  EXPECT_EQ(held, Log{"B"});
}

TEST_F(Pointer, TheGpuPickerFindsTheNearestAndDescribesTheHit) {
  build();
  // C lies in front of B and covers its left half.
  auto c = addQuad(100, 0, 100, 0x00ff00, "C");
  c->set_z(-100);
  c->set_shaderPickingDetails(true);
  app->stepFrames(1);
  q3d::core::pick::ShaderPicker picker;
  auto hit = picker.getViewCollision(38, 32, view);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->entity, c.get());
  // C's middle is at view x 38.16 for its distance of 900, where a view
  // pixel is 16.2 units wide: the ray through the centre of pixel 38 meets
  // C some 5.5 units right of its middle, on its face, with the face's
  // normal.
  EXPECT_NEAR(hit->localPosition->z, 0, 1e-6);
  EXPECT_NEAR(hit->localPosition->x, 5.5, 1);
  EXPECT_NEAR(hit->localNormal->z, -1, 1e-9);
  EXPECT_NEAR(hit->uv->x, (hit->localPosition->x + 50) / 100, 1e-9);
  EXPECT_NEAR(hit->uv->y, (50 - hit->localPosition->y) / 100, 1e-9);
  EXPECT_EQ(hit->index % 3, 0);

  auto plain = picker.getViewCollision(24, 32, view);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->entity, a.get());
  EXPECT_EQ(plain->localPosition, nullptr) << "no details asked for";
  EXPECT_EQ(picker.getViewCollision(5, 5, view), nullptr);
  a->set_mouseEnabled(false);
  app->stepFrames(1);
  EXPECT_EQ(picker.getViewCollision(24, 32, view), nullptr);
  picker.set_onlyMouseEnabled(false);
  EXPECT_EQ(picker.getViewCollision(24, 32, view)->entity, a.get());
  picker.dispose();
  EXPECT_EQ(picker.getViewCollision(24, 32, view)->entity, a.get()) << "usable after dispose";
  EXPECT_EQ(picker.getSceneCollision(nullptr, nullptr, nullptr), nullptr);
}

// At every pixel across a quad's edges the GPU picker names what the
// picture shows there: the id pass and the drawing sample the same point.
TEST_F(Pointer, TheGpuPickerAgreesWithThePictureAtTheEdges) {
  build();
  app->stepFrames(1);
  q3d::core::pick::ShaderPicker picker;
  std::vector<std::string> disagree;
  auto check = [&](int x, int y) {
    const bool shown = framePixel(x, y) == 0xff0000;
    // Anywhere in the pixel, its corner too.
    for (double in : {0.0, 0.75}) {
      const auto hit = picker.getViewCollision(x + in, y + in, view);
      const bool picked = hit && hit->entity == a.get();
      if (shown != picked)
        disagree.push_back(std::to_string(x + in) + "," + std::to_string(y + in) + (shown ? " shown" : " picked"));
    }
  };
  // A's column 24 from above its upper edge to below its lower one, and
  // its row 32 from left of its left edge to right of its right one.
  for (int y = 20; y < 45; ++y) check(24, y);
  for (int x = 10; x < 34; ++x) check(x, 32);
  EXPECT_TRUE(disagree.empty()) << ::testing::PrintToString(disagree);
}

// Scripts hand the view itself to the pickers and managers, which take it
// as the interface it implements.
TEST_F(Pointer, ScriptsHandTheViewToPickersAndManagers) {
  build();
  app->stepFrames(1);
  auto call = [](const rt::Dynamic& o, const char* name, std::vector<rt::Dynamic> args) {
    return rt::Reflect::callMethod(o, rt::Reflect::field(o, name), args);
  };
  const rt::Dynamic v = rt::Dynamic::fromObject(view);
  const rt::Dynamic picker = rt::Dynamic::fromObject(std::make_shared<q3d::core::pick::RaycastPicker>());
  auto hit = call(picker, "getViewCollision", {rt::Dynamic(24.0), rt::Dynamic(32.0), v});
  ASSERT_TRUE(hit.isObject());
  EXPECT_EQ(rt::Reflect::field(hit, "entity").asObject(), a);
  // Not a view: refused as a missing one.
  EXPECT_THROW(call(picker, "getViewCollision", {rt::Dynamic(24.0), rt::Dynamic(32.0), rt::Dynamic::fromObject(a)}),
               rt::Error);

  const rt::Dynamic touches = rt::Dynamic::fromObject(std::make_shared<q3d::core::managers::Touch3DManager>());
  rt::Reflect::setProperty(touches, "view", v);
  EXPECT_EQ(rt::Reflect::field(touches, "view").asObject(), view);
  const rt::Dynamic mice = rt::Dynamic::fromObject(view->get_mouse3DManager());
  EXPECT_FALSE(call(mice, "hasKey", {v}).asBool()) << "a view of its own context is not registered";
}

std::shared_ptr<nme::events::TouchEvent> touch(const char* type, int id, double x, double y) {
  auto e = std::make_shared<nme::events::TouchEvent>(type, true, false, id);
  e->stageX = x;
  e->stageY = y;
  return e;
}

TEST_F(Pointer, TouchesArePickedOneByOneWhereTheyAreInTheView) {
  build();
  // The view off the stage origin: touches come in stage coordinates.
  view->set_x(10);
  app->stepFrames(1);
  view->dispatchEvent(touch("touchBegin", 1, 34, 32));
  view->dispatchEvent(touch("touchBegin", 2, 50, 32));
  Log touches;
  for (auto& m : {a, b})
    for (const char* type : {q3d::events::TouchEvent3D::TOUCH_BEGIN, q3d::events::TouchEvent3D::TOUCH_OVER,
                             q3d::events::TouchEvent3D::TOUCH_OUT, q3d::events::TouchEvent3D::TOUCH_END})
      m->addEventListener(type, [&touches, name = m->get_name()](q3d::events::TouchEvent3D& e) {
        touches.push_back(e.type + ":" + name + ":" + std::to_string(e.touchPointID));
      });
  app->stepFrames(1);
  // The first begin came while the manager was clean, so nothing was picked
  // for it yet; the second one picked both. Each gets its over.
  EXPECT_EQ(touches, (Log{"touchBegin3d:B:2", "touchOver3d:A:1", "touchOver3d:B:2"}));
  touches.clear();
  view->dispatchEvent(touch("touchEnd", 1, 34, 32));
  app->stepFrames(1);
  EXPECT_EQ(touches, (Log{"touchEnd3d:A:1"})) << "an end queues no out";
  // A new touch with the ended one's id starts afresh: no out for A.
  touches.clear();
  view->dispatchEvent(touch("touchBegin", 1, 50, 32));
  app->stepFrames(1);
  EXPECT_EQ(touches, (Log{"touchOver3d:B:1"}));
  // Moves and ends of unknown touches change nothing.
  touches.clear();
  view->dispatchEvent(touch("touchEnd", 9, 50, 32));
  app->stepFrames(1);
  EXPECT_EQ(touches, Log{});
}

// Views on one shared context are picked as layers: the nearest hit among
// the views that are not layered wins, a layered one's hit at once.
struct Fixed : q3d::core::pick::IPicker {
  std::shared_ptr<q3d::core::pick::PickingCollisionVO> answer;
  std::shared_ptr<q3d::core::pick::PickingCollisionVO> getViewCollision(double, double,
                                                                        const q3d::core::pick::IPickerViewPtr&) override {
    return answer;
  }
  std::shared_ptr<q3d::core::pick::PickingCollisionVO> getSceneCollision(const nme::geom::Vector3DPtr&,
                                                                         const nme::geom::Vector3DPtr&,
                                                                         const std::shared_ptr<q3d::containers::Scene3D>&) override {
    return nullptr;
  }
  bool get_onlyMouseEnabled() const override { return true; }
  bool set_onlyMouseEnabled(bool v) override { return v; }
  void dispose() override {}
};

TEST_F(ViewOnStage, LayersOnASharedContextPickTheNearestUnlessLayered) {
  auto proxy = q3d::core::managers::Stage3DManager::getInstance(stage)->getFreeStage3DProxy();
  auto entity = [](const char* name, double distance) {
    auto e = std::make_shared<q3d::entities::Mesh>();
    e->set_name(name);
    e->set_mouseEnabled(true);
    auto vo = e->get_pickingCollisionVO();
    vo->rayEntryDistance = distance;
    return e;
  };
  auto near = entity("near", 5), far = entity("far", 50);
  std::vector<std::shared_ptr<q3d::containers::View3D>> views;
  std::vector<std::shared_ptr<Fixed>> pickers;
  for (int i = 0; i < 2; ++i) {
    auto v = std::make_shared<q3d::containers::View3D>();
    v->set_shareContext(true);
    v->set_stage3DProxy(proxy);
    auto picker = std::make_shared<Fixed>();
    v->set_mousePicker(picker);
    stage->addChild(v);
    views.push_back(v);
    pickers.push_back(picker);
  }
  pickers[0]->answer = near->get_pickingCollisionVO();
  pickers[1]->answer = far->get_pickingCollisionVO();
  Log log;
  for (auto& e : {near, far})
    e->addEventListener(q3d::events::MouseEvent3D::MOUSE_OVER,
                        [&log, name = e->get_name()](q3d::events::MouseEvent3D&) { log.push_back(name); });
  auto& attached = *proxy->get_mouse3DManager();
  auto pickAll = [&] {
    proxy->set_bufferClear(true);
    for (auto& v : views) {
      v->get_mouse3DManager()->updateCollider(v);
      proxy->set_bufferClear(false);
    }
    attached.fireMouseEvents();
  };
  // Both views are under the pointer at (0, 0).
  app->mouseMove(1, 1);
  app->stepFrames(1);
  pickAll();
  EXPECT_EQ(log, Log{"near"});
  log.clear();
  views[1]->set_layeredView(true);
  pickAll();
  EXPECT_EQ(log, (Log{"far"})) << "the layered view on top wins though it hit farther";
  for (auto& v : views) v->dispose();
  EXPECT_FALSE(attached.hasKey(views[0]));
  proxy->dispose();
}

}  // namespace
}  // namespace viewtest
