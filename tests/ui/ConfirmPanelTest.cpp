// The confirmation box around a caller's panel.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "ui/window/Box.h"

namespace {

using nme::events::KeyboardEvent;
using ui::window::ConfirmPanel;
using uitest::Counter;

// Drives the confirmation box through show, key presses, scrolling and destroy, and checks its
// layout, its callbacks and the state in which the caller's panel comes back. There is one shared
// box, reached through ConfirmPanel::box(), and a show while it is open is ignored, so a test has
// to close it before showing another panel. Expected button positions are given in millimetres
// through mm, and those of a box without a given size follow from the 640 × 480 stage.
constexpr int ENTER = 13, ESCAPE = 27;

// The filled rectangle gives the sprite its size, which sets the scroll limits, and an area that
// takes mouse presses.
nme::display::SpritePtr panelOf(double w, double h) {
  auto p = std::make_shared<nme::display::Sprite>();
  p->get_graphics()->beginFill(0x3366CC);
  p->get_graphics()->drawRect(0, 0, w, h);
  p->get_graphics()->endFill();
  return p;
}

class ConfirmPanelTest : public uitest::UiTest {
 protected:
  // The box is shared, but its parts change with each show, so btnOk, btnCancel and clip should be
  // read after the show they belong to.
  ui::window::Box& box() { return ConfirmPanel::box(); }
};

TEST_F(ConfirmPanelTest, WithoutAConfirmFunctionOnlyCancelShowsAndEnterIsSwallowed) {
  std::vector<bool> enterStopped;
  // Notes whether the event had already been stopped by the time this listener got it.
  app.stage()->addEventListener(KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) { enterStopped.push_back(e.nmeIsStopped()); });
  Counter canceled;
  ConfirmPanel::show("Preview", panelOf(50, 50), nullptr, canceled.fn(), nullptr, std::nullopt, std::nullopt);
  EXPECT_EQ(box().btnOk, nullptr);
  ASSERT_NE(box().btnCancel, nullptr);
  // A button is 7 mm wide, so a single one is centred by halving what is left of the stage width.
  EXPECT_DOUBLE_EQ(box().btnCancel->get_x(), (640 - mm(7)) * 0.5);
  press(ENTER);
  EXPECT_TRUE(box().isOpen());
  EXPECT_EQ(enterStopped, std::vector<bool>{true});
  press(ESCAPE);
  EXPECT_FALSE(box().isOpen());
  EXPECT_EQ(canceled.calls, 1);

  // With one, OK and Enter confirm.
  Counter confirmed;
  ConfirmPanel::show("Settings", panelOf(50, 50), confirmed.fn(), canceled.fn(), nullptr, 300.0, 200.0);
  ASSERT_NE(box().btnOk, nullptr);
  // Two buttons of 7 mm with 1 mm between them take 15 mm, which is centred as a whole. Cancel
  // therefore starts 8 mm after OK.
  EXPECT_DOUBLE_EQ(box().btnOk->get_x(), (300 - mm(15)) * 0.5);
  EXPECT_DOUBLE_EQ(box().btnCancel->get_x(), box().btnOk->get_x() + mm(8));
  press(ENTER);
  EXPECT_EQ(confirmed.calls, 1);
  // Still the one call from Escape above: confirming does not also cancel.
  EXPECT_EQ(canceled.calls, 1);
}

TEST_F(ConfirmPanelTest, LayoutCallbackGetsTheWindowAfterEveryLayoutWhileOpen) {
  std::vector<double> widths;
  std::vector<double> cancelYs;
  // The function refers to this test's local vectors, so the box has to be closed before the test
  // returns.
  auto onResize = rt::makeFunction(
      [&](rt::DynamicArgs a) {
        auto w = a[0].as<ui::window::Window>();
        widths.push_back(w->get_width());
        cancelYs.push_back(box().btnCancel->get_y());
        return rt::Dynamic();
      },
      1);
  ConfirmPanel::show("Settings", panelOf(50, 50), nullptr, nullptr, onResize, std::nullopt, std::nullopt);
  EXPECT_EQ(widths, std::vector<double>{640});
  EXPECT_DOUBLE_EQ(cancelYs[0], 480 - mm(7.5)) << "the buttons are placed first";
  app.window()->resize(500, 400);
  app.stepFrames(1);
  EXPECT_EQ(widths, (std::vector<double>{640, 400}));
  // Closing ends the callbacks: the resize that follows adds no third width.
  ConfirmPanel::destroy();
  app.window()->resize(800, 600);
  app.stepFrames(1);
  EXPECT_EQ(widths.size(), 2u);
}

TEST_F(ConfirmPanelTest, PanelScrollsWithinItsLimits) {
  struct Case {
    double panelWidth, panelHeight, dx, dy, x, y;
  };
  // The visible area of a 300 × 200 box is 296 wide.
  for (Case c : {Case{100, 50, -30, -20, 0, -20}, Case{100, 50, 0, -80, 0, -50}, Case{100, 50, 0, 30, 0, 0},
                 Case{500, 400, -30, -20, -30, -20}, Case{500, 400, -900, 0, -500, 0}, Case{500, 400, 40, 0, 0, 0}}) {
    auto panel = panelOf(c.panelWidth, c.panelHeight);
    ConfirmPanel::show("Panel", panel, nullptr, nullptr, nullptr, 300.0, 200.0);
    ConfirmPanel::scrollMessage(c.dx, c.dy);
    EXPECT_EQ(panel->get_x(), c.x) << c.panelWidth << " " << c.dx;
    EXPECT_EQ(panel->get_y(), c.y) << c.panelWidth << " " << c.dy;
    // Without this the next case's show would be ignored and its panel never placed.
    ConfirmPanel::destroy();
  }
}

TEST_F(ConfirmPanelTest, DragsFromTheWindowsBackgroundNotFromThePanel) {
  auto panel = panelOf(100, 300);
  ConfirmPanel::show("Panel", panel, nullptr, nullptr, nullptr, 300.0, 200.0);
  auto& b = box();
  // The clip's position is relative to the window, so the two are added to get stage coordinates
  // for the mouse.
  double top = b.w->get_y() + b.clip->get_y();
  double besidePanel = b.w->get_x() + 200;  // the panel is 100 wide
  drag(besidePanel, top + 50, besidePanel - 10, top + 20);
  EXPECT_EQ(panel->get_y(), -30);
  EXPECT_EQ(panel->get_x(), 0) << "narrower than the area: no sideways move";
  // 30 pixels in from the window's left edge is on the 100 pixel wide panel, which keeps its own
  // mouse input.
  drag(b.w->get_x() + 30, top + 50, b.w->get_x() + 30, top + 10);
  EXPECT_EQ(panel->get_y(), -30) << "a press on the panel drags nothing";
  // The wheel acts on what is under the pointer, so the pointer is first put over the box.
  app.mouseMove(besidePanel, top + 20);
  app.wheel(-1);
  app.stepFrames(1);
  // One notch moves 3 × 3 = 9 pixels on from the -30 left by the drag.
  EXPECT_EQ(panel->get_y(), -39) << "3 pixels a unit, 3 units a notch";
}

TEST_F(ConfirmPanelTest, ClosingHandsThePanelBackAsItWas) {
  auto stage = app.stage();
  // Counted before the box opens, so the same number after closing shows that it removed its own
  // stage listeners.
  auto before = uitest::allListeners(*stage);
  auto panel = panelOf(100, 300);
  int clicks = 0;
  panel->addEventListener(nme::events::MouseEvent::CLICK, [&](nme::events::MouseEvent&) { ++clicks; });
  ConfirmPanel::show("Panel", panel, nullptr, nullptr, nullptr, 300.0, 200.0);
  // A second box while this one is open leaves it and its panel alone.
  auto second = panelOf(10, 10);
  ConfirmPanel::show("Other", second, nullptr, nullptr, nullptr, std::nullopt, std::nullopt);
  EXPECT_EQ(box().panelSprite, panel);
  EXPECT_EQ(second->get_parent(), nullptr);
  ConfirmPanel::scrollMessage(0, -25);
  press(ESCAPE);
  EXPECT_EQ(uitest::allListeners(*stage), before);
  EXPECT_EQ(panel->get_parent(), nullptr);
  // The scrolled position stays on the panel after closing.
  EXPECT_EQ(panel->get_y(), -25);
  // The caller's own listener survives; closing must not destroy the panel.
  EXPECT_EQ(uitest::listeners(*panel, nme::events::MouseEvent::CLICK), 1u);
  // And it can be shown again.
  ConfirmPanel::show("Again", panel, nullptr, nullptr, nullptr, 300.0, 200.0);
  EXPECT_EQ(panel->get_parent(), box().clip);
}

}  // namespace
