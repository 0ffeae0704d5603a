#include <gtest/gtest.h>

#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Loader.h"
#include "nme/display/Shape.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/geom/Transform.h"
#include "nme/utils/ByteArray.h"
#include "rt/Error.h"

using namespace nme::display;
using nme::events::Event;

namespace {

SpritePtr box(double x, double y, double w, double h, const std::string& name = "") {
  auto s = std::make_shared<Sprite>();
  s->get_graphics()->beginFill(0xFF0000);
  s->get_graphics()->drawRect(0, 0, w, h);
  s->set_x(x);
  s->set_y(y);
  s->set_name(name);
  return s;
}

}  // namespace

TEST(DisplayList, AddingDetachesAndTellsTheTree) {
  auto stage = std::make_shared<Stage>(100, 100);
  auto a = std::make_shared<Sprite>(), b = std::make_shared<Sprite>();
  auto child = std::make_shared<Sprite>();
  auto grandchild = std::make_shared<Shape>();
  child->addChild(grandchild);
  std::vector<std::string> log;
  auto note = [&](const std::string& who) { return [&log, who](Event& e) { log.push_back(who + ":" + e.type); }; };
  for (auto& [obj, name] :
       std::vector<std::pair<DisplayObjectPtr, std::string>>{{child, "child"}, {grandchild, "grand"}})
    for (const char* t : {Event::ADDED, Event::ADDED_TO_STAGE, Event::REMOVED, Event::REMOVED_FROM_STAGE})
      obj->addEventListener(t, note(name));
  stage->addChild(a);
  stage->addChild(b);
  a->addChild(child);
  EXPECT_EQ(log, (std::vector<std::string>{"child:added", "child:addedToStage", "grand:addedToStage"}));
  EXPECT_EQ(grandchild->get_stage(), stage);
  log.clear();
  b->addChild(child);  // moves it
  EXPECT_EQ(a->get_numChildren(), 0);
  EXPECT_EQ(child->get_parent(), b);
  EXPECT_EQ(log, (std::vector<std::string>{"child:removed", "child:removedFromStage", "grand:removedFromStage",
                                           "child:added", "child:addedToStage", "grand:addedToStage"}));
  log.clear();
  stage->removeChild(b);
  EXPECT_EQ(grandchild->get_stage(), nullptr);
  EXPECT_TRUE(log.size() == 2 && log[0] == "child:removedFromStage");

  EXPECT_THROW(child->addChild(b), rt::Error);  // b is child's parent
  EXPECT_THROW(child->addChild(child), rt::Error);
  EXPECT_THROW(a->removeChild(child), rt::Error);
  EXPECT_THROW(a->getChildAt(0), rt::Error);
  EXPECT_THROW(a->addChildAt(grandchild, 5), rt::Error);
}

// Objects with no listener of their own still tell a container above that
// listens, in the capture phase or as the events bubble, and a listener
// added while the tree is being told hears its own object's turn.
TEST(DisplayList, AddingAndRemovingReachListenersAbove) {
  auto stage = std::make_shared<Stage>(100, 100);
  auto holder = std::make_shared<Sprite>();
  stage->addChild(holder);
  auto row = std::make_shared<Sprite>();
  row->set_name("row");
  auto label = std::make_shared<Shape>();
  label->set_name("label");
  row->addChild(label);
  std::vector<std::string> log;
  auto note = [&](const std::string& how) {
    return [&log, how](Event& e) {
      log.push_back(how + ":" + e.type + ":" + e.targetAs<DisplayObject>()->get_name());
    };
  };
  for (const char* t : {Event::ADDED_TO_STAGE, Event::REMOVED_FROM_STAGE})
    holder->addEventListener(t, note("capture"), true);
  for (const char* t : {Event::ADDED, Event::REMOVED}) holder->addEventListener(t, note("bubble"));
  // The row's turn gives the label a listener of its own before its turn.
  row->addEventListener(Event::ADDED_TO_STAGE,
                        [&](Event&) { label->addEventListener(Event::ADDED_TO_STAGE, note("own")); });
  holder->addChild(row);
  EXPECT_EQ(log, (std::vector<std::string>{"bubble:added:row", "capture:addedToStage:row",
                                           "capture:addedToStage:label", "own:addedToStage:label"}));
  log.clear();
  holder->removeChild(row);
  EXPECT_EQ(log, (std::vector<std::string>{"bubble:removed:row", "capture:removedFromStage:row",
                                           "capture:removedFromStage:label"}));
}

TEST(DisplayList, ChildrenOutlivingTheirStageLoseIt) {
  auto child = std::make_shared<Sprite>();
  auto s3d = [&] {
    auto stage = std::make_shared<Stage>(10, 10);
    stage->addChild(child);
    return stage->get_stage3Ds()[0];
  }();
  EXPECT_EQ(child->get_stage(), nullptr);
  EXPECT_EQ(child->get_parent(), nullptr);
  EXPECT_EQ(s3d->nmeStage(), nullptr);
}

TEST(DisplayList, OrderAndLookups) {
  auto root = std::make_shared<Sprite>();
  auto a = box(0, 0, 1, 1, "a"), b = box(0, 0, 1, 1, "b"), c = box(0, 0, 1, 1, "c");
  root->addChild(a);
  root->addChild(b);
  root->addChildAt(c, 0);
  EXPECT_EQ(root->getChildIndex(c), 0);
  root->swapChildren(a, c);
  EXPECT_EQ(root->getChildAt(0), a);
  root->setChildIndex(a, 2);
  EXPECT_EQ(root->getChildAt(2), a);
  root->addChild(c);  // already a child: goes to the top
  EXPECT_EQ(root->getChildAt(2), c);
  EXPECT_EQ(root->getChildByName("b"), b);
  EXPECT_TRUE(root->contains(b));
  root->removeChildren();
  EXPECT_EQ(root->get_numChildren(), 0);
}

TEST(DisplayList, TransformsBoundsAndCoordinates) {
  auto root = std::make_shared<Sprite>();
  root->set_x(100);
  root->set_scaleX(2);
  auto s = box(10, 20, 30, 40);
  root->addChild(s);
  EXPECT_DOUBLE_EQ(s->get_width(), 30);
  auto b = s->getBounds(root);
  EXPECT_EQ(*b, nme::geom::Rectangle(10, 20, 30, 40));
  auto p = s->localToGlobal(std::make_shared<nme::geom::Point>(5, 5));
  EXPECT_DOUBLE_EQ(p->x, 100 + 2 * (10 + 5));
  EXPECT_DOUBLE_EQ(p->y, 25);
  auto back = s->globalToLocal(p);
  EXPECT_NEAR(back->x, 5, 1e-9);

  s->set_width(60);  // scales
  EXPECT_DOUBLE_EQ(s->get_scaleX(), 2);
  s->set_rotation(90);
  EXPECT_NEAR(s->get_width(), 40, 1e-9);
  EXPECT_NEAR(s->get_height(), 60, 1e-9);
  EXPECT_DOUBLE_EQ(s->set_rotation(270), -90);

  // scrollRect: the visible size, and the content shifts.
  auto clip = box(0, 0, 200, 200);
  clip->set_scrollRect(std::make_shared<nme::geom::Rectangle>(50, 50, 20, 10));
  EXPECT_DOUBLE_EQ(clip->get_width(), 20);
  auto g = clip->localToGlobal(std::make_shared<nme::geom::Point>(50, 50));
  EXPECT_DOUBLE_EQ(g->x, 0);

  // The transform object reads copies and writes through.
  auto t = s->get_transform();
  auto m = t->get_matrix();
  m->tx = 7;
  EXPECT_NE(s->get_x(), 7);
  t->set_matrix(m);
  EXPECT_EQ(s->get_x(), 7);
}

TEST(DisplayList, HitTestsOnShapes) {
  auto ring = std::make_shared<Sprite>();
  auto g = ring->get_graphics();
  g->beginFill(0);
  g->drawRect(0, 0, 100, 100);
  g->drawRect(25, 25, 50, 50);  // a hole under even-odd
  g->endFill();
  EXPECT_TRUE(ring->hitTestPoint(10, 10, true));
  EXPECT_FALSE(ring->hitTestPoint(50, 50, true));
  EXPECT_TRUE(ring->hitTestPoint(50, 50, false));  // bounds only
  auto circle = std::make_shared<Shape>();
  circle->get_graphics()->beginFill(0);
  circle->get_graphics()->drawCircle(50, 50, 50);
  EXPECT_TRUE(circle->hitTestPoint(50, 95, true));
  EXPECT_FALSE(circle->hitTestPoint(5, 5, true));
  auto bmp = std::make_shared<Bitmap>(std::make_shared<BitmapData>(10, 10));
  bmp->set_x(200);
  EXPECT_TRUE(bmp->hitTestPoint(205, 5, true));
  EXPECT_FALSE(bmp->hitTestPoint(211, 5, true));
}

// Objects with nothing to show (an empty sprite, a loader whose load failed)
// have bounds of no area, which meet nothing, not even a square around them.
TEST(DisplayList, HitTestObjectNeedsAreaOnBothSides) {
  auto stage = std::make_shared<Stage>(200, 200);
  auto square = box(80, 80, 40, 40);
  auto empty = std::make_shared<Sprite>();
  empty->set_x(100);
  empty->set_y(100);
  auto failed = std::make_shared<Loader>();
  failed->set_x(100);
  failed->set_y(100);
  failed->loadBytes(std::make_shared<nme::utils::ByteArray>(std::vector<std::uint8_t>{1, 2, 3}));
  for (const auto& o : {square, empty}) stage->addChild(o);
  stage->addChild(failed);
  stage->nmeEnterFrame();
  ASSERT_EQ(failed->get_content(), nullptr);
  for (const DisplayObjectPtr& nothing : {DisplayObjectPtr(empty), DisplayObjectPtr(failed)}) {
    EXPECT_EQ(nothing->getBounds(stage)->width, 0);
    EXPECT_FALSE(nothing->hitTestObject(square));
    EXPECT_FALSE(square->hitTestObject(nothing));
    EXPECT_FALSE(nothing->hitTestObject(nothing));
  }
  // Anything drawn inside still meets the square, down to a pixel.
  empty->addChild(box(0, 0, 1, 1));
  EXPECT_TRUE(empty->hitTestObject(square));
  EXPECT_TRUE(square->hitTestObject(empty));
  EXPECT_FALSE(box(130, 80, 5, 5)->hitTestObject(square));
}

// A mask that leads back to the object it masks (itself, a mask masking it
// in turn, or its own parent) must neither recurse forever in hit tests nor
// keep the objects alive through each other.
TEST(DisplayList, MaskCyclesNeitherRecurseNorLeak) {
  std::weak_ptr<DisplayObject> gone;
  {
    auto a = box(0, 0, 10, 10), b = box(0, 0, 10, 10);
    EXPECT_THROW(a->set_mask(a), rt::Error);
    b->set_mask(a);
    EXPECT_THROW(a->set_mask(b), rt::Error);
    EXPECT_EQ(a->get_mask(), nullptr);
    EXPECT_TRUE(b->hitTestPoint(5, 5, true));
    gone = a;
  }
  EXPECT_TRUE(gone.expired());

  auto parent = box(0, 0, 20, 20), child = box(0, 0, 10, 10), inner = box(0, 0, 5, 5);
  parent->addChild(child);
  EXPECT_THROW(child->set_mask(parent), rt::Error);
  child->set_mask(inner);
  EXPECT_THROW(inner->set_mask(parent), rt::Error);  // through the mask of a child
  // A cycle made afterwards through the display list still hit-tests.
  auto other = box(0, 0, 10, 10), holder = std::make_shared<Sprite>();
  other->set_mask(holder);
  holder->addChild(other);
  EXPECT_TRUE(other->hitTestPoint(5, 5, true));
  EXPECT_FALSE(other->hitTestPoint(15, 15, true));
  other->set_mask(nullptr);
}

// Clean-up code often removes an object from its parent when it hears that
// it goes: during its own removal that must not start the removal again
// (which recursed until the stack overflowed).
TEST(DisplayList, RemovingAnObjectFromItsOwnRemovalEventsIsDoneOnce) {
  for (const char* type : {Event::REMOVED, Event::REMOVED_FROM_STAGE}) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto holder = std::make_shared<Sprite>(), child = std::make_shared<Sprite>();
    stage->addChild(holder);
    holder->addChild(child);
    int removed = 0, left = 0;
    child->addEventListener(Event::REMOVED, [&](Event& e) {
      if (e.target.get() == child.get()) ++removed;
    });
    child->addEventListener(Event::REMOVED_FROM_STAGE, [&](Event&) { ++left; });
    child->addEventListener(type, [c = child.get()](Event&) {
      if (auto* p = c->nmeParent()) p->removeChild(std::static_pointer_cast<DisplayObject>(c->shared_from_this()));
    });
    holder->removeChild(child);
    EXPECT_EQ(removed, 1) << type;
    EXPECT_EQ(left, 1) << type;
    EXPECT_EQ(holder->get_numChildren(), 0) << type;
    EXPECT_EQ(child->get_parent(), nullptr) << type;
    EXPECT_EQ(child->get_stage(), nullptr) << type;
  }
}

TEST(DisplayList, BroadcastsReachTheStageTreeOnly) {
  auto stage = std::make_shared<Stage>(100, 100);
  auto on = std::make_shared<Sprite>(), off = std::make_shared<Sprite>();
  auto deep = std::make_shared<Shape>();
  stage->addChild(on);
  on->addChild(deep);
  int n = 0, offCalls = 0;
  std::vector<DisplayObject*> targets;
  auto count = [&](Event& e) {
    ++n;
    targets.push_back(e.targetAs<DisplayObject>().get());
  };
  stage->addEventListener(Event::ENTER_FRAME, count);
  on->addEventListener(Event::ENTER_FRAME, count);
  deep->addEventListener(Event::ENTER_FRAME, count);
  off->addEventListener(Event::ENTER_FRAME, [&](Event&) { ++offCalls; });
  // A listener that takes an object off the list during the broadcast.
  on->addEventListener(
      Event::ENTER_FRAME, [&](Event&) { on->removeChild(deep); }, false, 10);
  stage->nmeEnterFrame();
  EXPECT_EQ(n, 3);
  EXPECT_EQ(offCalls, 0);
  EXPECT_EQ(targets, (std::vector<DisplayObject*>{stage.get(), on.get(), deep.get()}));
  int deactivated = 0;
  deep->addEventListener(Event::DEACTIVATE, [&](Event&) { ++deactivated; });
  on->addChild(deep);
  stage->nmeHandleInput({nme::backend::InputEvent::Type::Deactivate});
  EXPECT_EQ(deactivated, 1);
}

TEST(DisplayList, ListenerErrorsGoToTheStageHandler) {
  auto stage = std::make_shared<Stage>(100, 100);
  auto s = std::make_shared<Sprite>();
  stage->addChild(s);
  std::vector<std::string> seen;
  stage->onUnhandledException = rt::makeFunction([&](rt::DynamicArgs a) {
    seen.push_back(a[0].toString());
    return rt::Dynamic();
  });
  bool after = false;
  s->addEventListener(Event::ENTER_FRAME, [](Event&) { throw rt::Error("bad frame"); });
  s->addEventListener(Event::ENTER_FRAME, [&](Event&) { after = true; });
  stage->nmeEnterFrame();
  EXPECT_EQ(seen, std::vector<std::string>{"bad frame"});
  EXPECT_TRUE(after);
}

TEST(DisplayList, StageHasOneStage3DWithoutContext) {
  Stage3D::setContextFactory(nullptr);  // a GPU test run before this one may have left its layer installed
  auto stage = std::make_shared<Stage>(800, 600);
  ASSERT_EQ(stage->get_stage3Ds().size(), 1u);
  auto s3d = stage->get_stage3Ds()[0];
  EXPECT_EQ(s3d->get_context3D(), nullptr);
  std::string error;
  s3d->addEventListener("error", [&](nme::events::Event& e) { error = e.type; });
  s3d->requestContext3D();
  EXPECT_EQ(error, "error");  // no GPU layer installed here
  int created = 0;
  auto ctx = std::make_shared<rt::Object>();
  Stage3D::setContextFactory([&](Stage3D&, const std::string&) { return ctx; });
  s3d->addEventListener(Event::CONTEXT3D_CREATE, [&](Event&) {
    ++created;
    EXPECT_EQ(s3d->get_context3D(), ctx);  // stored before the announcement
  });
  s3d->requestContext3D("AUTO");
  Stage3D::setContextFactory(nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(stage->get_stageWidth(), 800);
  stage->nmeHandleInput(
      {nme::backend::InputEvent::Type::Resize, 0, 0, 0, 0, 0, 0, 0, false, false, false, false, "", 1024, 700});
  EXPECT_EQ(stage->get_stageWidth(), 1024);
}
