/*
 * Feeds made-up pointer, wheel, key and text input into a Stage and checks which display object
 * gets the resulting events, in what order and with what values. Each test starts from a fresh
 * tree in which the stage holds a panel and the panel holds a button. Input enters through
 * nmeHandleInput in stage coordinates, and listeners write to local logs or counters that are
 * compared afterwards. Comparing a whole log makes an extra or misplaced event fail as well as a
 * missing one.
 */
#include <gtest/gtest.h>

#include "nme/display/Shape.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/FocusEvent.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/events/TextEvent.h"

using namespace nme::display;
using nme::backend::InputEvent;
using nme::events::Event;
using nme::events::EventPhase;
using nme::events::MouseEvent;

namespace {

SpritePtr box(double x, double y, double w, double h, const std::string& name) {
  auto s = std::make_shared<Sprite>();
  s->get_graphics()->beginFill(0x00FF00);
  s->get_graphics()->drawRect(0, 0, w, h);
  s->set_x(x);
  s->set_y(y);
  s->set_name(name);
  return s;
}

InputEvent mouse(InputEvent::Type t, double x, double y, int button = 0) {
  InputEvent e{t};
  e.x = x;
  e.y = y;
  e.button = button;
  return e;
}

// Press and release share one point, so both land on the same target, which a click requires.
void click(Stage& s, double x, double y) {
  s.nmeHandleInput(mouse(InputEvent::Type::MouseMove, x, y));
  s.nmeHandleInput(mouse(InputEvent::Type::MouseDown, x, y));
  s.nmeHandleInput(mouse(InputEvent::Type::MouseUp, x, y));
}

// Records which object saw an event in which phase.
struct Trace {
  // Entries read name@phase, where 1 is capture, 2 is the target and 3 is bubbling.
  std::vector<std::string> seen;
  void watch(const DisplayObjectPtr& o, const char* type) {
    // The listener holds a raw pointer to this Trace, so the Trace must stay in place for as long
    // as watched objects can dispatch.
    auto rec = [this](Event& e) {
      auto cur = e.currentTargetAs<DisplayObject>();
      seen.push_back(cur->get_name() + "@" + std::to_string(e.eventPhase));
    };
    // One registration covers only capture, the other only target and bubbling, so both are needed
    // to see the full path. The target is still logged once.
    o->addEventListener(type, rec, true);
    o->addEventListener(type, rec, false);
  }
};

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    stage = std::make_shared<Stage>(400, 300);
    stage->set_name("stage");
    panel = box(100, 50, 200, 200, "panel");
    button = box(20, 30, 50, 40, "button");
    // Scaling works from the button's own origin, so its x stays 20 and its width becomes 100. On
    // the stage the button covers 120..220 by 80..120, inside the panel's 100..300 by 50..250.
    button->set_scaleX(2);
    stage->addChild(panel);
    panel->addChild(button);
  }
  StagePtr stage;
  SpritePtr panel, button;
};

}  // namespace

TEST_F(Input, ClickGoesThroughCaptureTargetAndBubble) {
  Trace t;
  for (auto& o : std::vector<DisplayObjectPtr>{stage, panel, button}) t.watch(o, MouseEvent::CLICK);
  std::vector<std::pair<double, double>> local;
  button->addEventListener(MouseEvent::CLICK, [&](MouseEvent& e) {
    local.emplace_back(e.localX, e.localY);
    EXPECT_EQ(e.stageX, 150);
    EXPECT_EQ(e.targetAs<Sprite>(), button);
  });
  // Stage (150, 100): panel (50, 50), button (15, 20) after its 2x scale.
  click(*stage, 150, 100);
  EXPECT_EQ(t.seen, (std::vector<std::string>{"stage@1", "panel@1", "button@2", "panel@3", "stage@3"}));
  // Stops the test here if no click arrived, since local[0] would not exist.
  ASSERT_EQ(local.size(), 1u);
  EXPECT_DOUBLE_EQ(local[0].first, 15);
  EXPECT_DOUBLE_EQ(local[0].second, 20);

  // A capture listener that stops propagation keeps the target from it.
  t.seen.clear();
  // The trace still logs panel@1, because stopPropagation lets the current object's listeners run
  // and only ends the walk to further objects.
  panel->addEventListener(
      MouseEvent::CLICK, [](Event& e) { e.stopPropagation(); }, true);
  click(*stage, 150, 100);
  EXPECT_EQ(t.seen, (std::vector<std::string>{"stage@1", "panel@1"}));
}

TEST_F(Input, MouseEnabledAndMouseChildrenChooseTheTarget) {
  std::vector<std::string> targets;
  // Listening on the stage catches presses on any descendant by bubbling, and those on the stage
  // itself as the target.
  stage->addEventListener(MouseEvent::MOUSE_DOWN,
                          [&](Event& e) { targets.push_back(e.targetAs<DisplayObject>()->get_name()); });
  auto down = [&](double x, double y) { stage->nmeHandleInput(mouse(InputEvent::Type::MouseDown, x, y)); };
  down(150, 100);                // the button
  down(110, 60);                 // the panel's own fill
  down(350, 280);                // nothing: the stage
  button->mouseEnabled = false;  // its hits go to the panel
  down(150, 100);
  button->mouseEnabled = true;
  // With mouseChildren off the panel stands in for everything inside it, so a press over the
  // enabled button reports the panel.
  panel->mouseChildren = false;
  down(150, 100);
  panel->mouseChildren = true;
  // A shape is not interactive: its container takes the event.
  auto shape = std::make_shared<Shape>();
  shape->get_graphics()->beginFill(0);
  shape->get_graphics()->drawRect(0, 0, 10, 10);
  shape->set_x(300);
  shape->set_y(20);
  stage->addChild(shape);
  down(305, 25);
  // Hidden and clipped parts are not hit.
  button->set_visible(false);
  down(150, 100);
  button->set_visible(true);
  // The clip leaves only stage 100..150 by 50..100 of the panel. The point (160, 110) is over both
  // the panel's fill and the button, so the expected "stage" shows that children are cut off too.
  panel->set_scrollRect(std::make_shared<nme::geom::Rectangle>(0, 0, 50, 50));
  down(160, 110);  // beyond the panel's visible 50 x 50
  EXPECT_EQ(targets,
            (std::vector<std::string>{"button", "panel", "stage", "panel", "panel", "stage", "panel", "stage"}));
}

TEST_F(Input, HitAreaDecidesWhereASpriteIsHit) {
  auto area = box(0, 0, 10, 10, "area");
  area->set_x(300);
  area->set_y(200);
  // The area is never added to a parent, so its own x and y place it directly on the stage.
  button->hitArea = area;  // stage 300..310 x 200..210, away from the button's own drawing
  std::vector<std::string> targets;
  stage->addEventListener(MouseEvent::MOUSE_DOWN,
                          [&](Event& e) { targets.push_back(e.targetAs<DisplayObject>()->get_name()); });
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseDown, 150, 100));
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseDown, 305, 205));
  // The first press is over the button's drawing but goes to the panel, because a hit area
  // replaces the drawing rather than adding to it.
  EXPECT_EQ(targets, (std::vector<std::string>{"panel", "button"}));
  EXPECT_TRUE(button->willTrigger(MouseEvent::MOUSE_DOWN));  // through the stage
  EXPECT_FALSE(area->willTrigger(MouseEvent::MOUSE_DOWN));
}

TEST_F(Input, OverOutAndRollEvents) {
  std::vector<std::string> log;
  for (auto& o : std::vector<DisplayObjectPtr>{panel, button})
    for (const char* t : {MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT, MouseEvent::ROLL_OVER, MouseEvent::ROLL_OUT})
      o->addEventListener(t, [&log, o = o.get()](MouseEvent& e) {  // not owning: no cycle
        if (e.currentTarget.get() == o) log.push_back(o->get_name() + ":" + e.type);
      });
  auto move = [&](double x, double y) { stage->nmeHandleInput(mouse(InputEvent::Type::MouseMove, x, y)); };
  move(110, 60);   // onto the panel
  move(150, 100);  // onto the button inside it
  move(350, 280);  // off both
  // Over and out bubble, roll events do not. Entering the button therefore logs panel:mouseOver a
  // second time, but no panel:rollOut, as the pointer is still within the panel's subtree. On
  // leaving both, rollOut runs from the inner object outwards.
  EXPECT_EQ(log, (std::vector<std::string>{"panel:mouseOver", "panel:rollOver", "panel:mouseOut", "button:mouseOver",
                                           "panel:mouseOver", "button:rollOver", "button:mouseOut", "panel:mouseOut",
                                           "button:rollOut", "panel:rollOut"}));
}

TEST_F(Input, ClickNeedsPressAndReleaseOnOneTargetAndDoubleClickIsOptIn) {
  double now = 100;
  // The clock is static and this function refers to a local variable, so it must be reset before
  // the test returns. An ASSERT that fails before the reset would skip it.
  Stage::setClock([&] { return now; });
  int clicks = 0, doubles = 0;
  button->addEventListener(MouseEvent::CLICK, [&](Event&) { ++clicks; });
  button->addEventListener(MouseEvent::DOUBLE_CLICK, [&](Event&) { ++doubles; });
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseDown, 150, 100));
  // The release lands on the stage while the press was on the button, so the button gets no click.
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseUp, 350, 280));
  EXPECT_EQ(clicks, 0);
  click(*stage, 150, 100);
  click(*stage, 150, 100);
  EXPECT_EQ(clicks, 2);
  // Both clicks came at the same clock time, so only the disabled flag holds back a double click.
  EXPECT_EQ(doubles, 0);
  button->doubleClickEnabled = true;
  // Moves far enough on that the clicks above cannot pair with the next one. The clicks below come
  // at 110, 110.2, 110.4 and 111.4, and only the second completes a pair.
  now += 10;
  click(*stage, 150, 100);
  now += 0.2;
  click(*stage, 150, 100);
  now += 0.2;
  click(*stage, 150, 100);  // a third click starts over
  now += 1;
  click(*stage, 150, 100);  // too late for a double click
  Stage::setClock(nullptr);
  EXPECT_EQ(doubles, 1);
  int right = 0, wheel = 0;
  button->addEventListener(MouseEvent::RIGHT_CLICK, [&](Event&) { ++right; });
  button->addEventListener(MouseEvent::MOUSE_WHEEL, [&](MouseEvent& e) { wheel += e.delta; });
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseDown, 150, 100, 2));
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseUp, 150, 100, 2));
  InputEvent w = mouse(InputEvent::Type::Wheel, 150, 100);
  w.wheelDelta = -3;
  stage->nmeHandleInput(w);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(wheel, -3);
}

TEST_F(Input, KeysAndTextGoToTheFocusAndBubble) {
  std::vector<std::string> log;
  stage->addEventListener(nme::events::KeyboardEvent::KEY_DOWN, [&](nme::events::KeyboardEvent& e) {
    log.push_back(e.targetAs<DisplayObject>()->get_name() + ":" + std::to_string(e.keyCode) +
                  (e.commandKey ? "+cmd" : ""));
  });
  button->addEventListener(nme::events::FocusEvent::FOCUS_IN, [&](Event&) { log.push_back("focusIn"); });
  stage->addEventListener(nme::events::TextEvent::TEXT_INPUT,
                          [&](nme::events::TextEvent& e) { log.push_back("text:" + e.text); });
  InputEvent k{InputEvent::Type::KeyDown};
  k.keyCode = 90;
  k.ctrl = k.command = true;
  stage->nmeHandleInput(k);  // no focus yet: the stage
  // The press itself moves the focus to the button, which puts focusIn in the log before the
  // second key.
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseDown, 150, 100));
  EXPECT_EQ(stage->get_focus(), button);
  stage->nmeHandleInput(k);
  InputEvent t{InputEvent::Type::TextInput};
  t.text = "é";
  stage->nmeHandleInput(t);
  EXPECT_EQ(log, (std::vector<std::string>{"stage:90+cmd", "focusIn", "button:90+cmd", "text:é"}));
  // A focused object that leaves the stage loses the focus.
  panel->removeChild(button);
  // The focus becomes null and does not fall back to the stage, although keys go to the stage when
  // nothing is focused.
  EXPECT_EQ(stage->get_focus(), nullptr);
  stage->set_focus(stage);
  EXPECT_EQ(stage->get_focus(), stage);
}

TEST_F(Input, DragFollowsThePointerWithinBounds) {
  // Gives the stage a pointer position before the drag starts, from which the later movement is
  // measured.
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseMove, 150, 100));
  button->startDrag(false, std::make_shared<nme::geom::Rectangle>(0, 0, 100, 100));
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseMove, 160, 110));
  // The pointer moved by (10, 10), taking the button from (20, 30) to (30, 40). Its own 2x scale
  // plays no part, since its position is in the panel's coordinates.
  EXPECT_DOUBLE_EQ(button->get_x(), 30);
  EXPECT_DOUBLE_EQ(button->get_y(), 40);
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseMove, 390, 110));
  // Unclamped, x would be 20 + (390 - 150) = 260.
  EXPECT_DOUBLE_EQ(button->get_x(), 100);  // clamped
  button->stopDrag();
  stage->nmeHandleInput(mouse(InputEvent::Type::MouseMove, 150, 100));
  // Had the drag gone on, this move would have brought x back to 20.
  EXPECT_DOUBLE_EQ(button->get_x(), 100);
}
