// The message box and the confirmation box on a headless stage, driven by
// real mouse and key input.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "UiTestSupport.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/ui/Keyboard.h"
#include "ui/window/Box.h"

namespace {

using nme::events::KeyboardEvent;
using ui::window::Alert;
using ui::window::Confirm;
using uitest::centreOf;
using uitest::Counter;
using uitest::listeners;

constexpr int ENTER = 13, ESCAPE = 27;

std::string lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "Line " + std::to_string(i) + "\n";
  return text;
}

class BoxTest : public uitest::UiTest {
 protected:
  // Keys as a listener of default priority sees them after the boxes: the
  // ones whose propagation a box did not stop.
  void watchKeys() {
    // Stopping propagation does not keep other listeners of the stage from running, so this one
    // still gets the stopped keys and has to ask the event.
    app.stage()->addEventListener(KeyboardEvent::KEY_DOWN, [this](KeyboardEvent& e) {
      if (!e.nmeIsStopped()) passed.push_back(e.keyCode);
    });
  }
  // The box object outlives the window it shows: tests keep this reference and ask isOpen() after
  // the box has closed.
  ui::window::Box& alert() { return Alert::box(); }
  ui::window::Box& confirm() { return Confirm::box(); }
  // Top of the visible message area in stage coordinates, and its height.
  static double areaTop(ui::window::Box& b) { return b.w->get_y() + b.clip->get_y(); }
  static double areaHeight(ui::window::Box& b) { return b.clip->get_scrollRect()->height; }
  std::vector<int> passed;
};

TEST_F(BoxTest, MessageBoxTakesItsSizeFromTheStageAndTheBounds) {
  struct Case {
    std::optional<double> maxWidth, maxHeight;
    double width, height;
  };
  // Without a bound the box takes four fifths of the stage, 800 × 0.8 = 640 by 600 × 0.8 = 480. A
  // smaller bound is taken as it is, a larger one such as 1000 is cut back to 640, and 100.6 comes
  // out as the whole number 101.
  for (const Case& c : {Case{std::nullopt, std::nullopt, 640, 480}, Case{300.0, 200.0, 300, 200},
                        Case{1000.0, 100.6, 640, 101}}) {
    Alert::show("Info", "Hello", c.maxWidth, c.maxHeight);
    auto& b = alert();
    ASSERT_TRUE(b.isOpen());
    EXPECT_EQ(b.w->get_width(), c.width);
    EXPECT_EQ(b.w->get_height(), c.height);
    EXPECT_EQ(b.w->get_x(), (800 - c.width) / 2);
    EXPECT_EQ(b.titleField->get_width(), c.width - 4);
    EXPECT_EQ(b.messageField->get_width(), c.width - 4);
    EXPECT_EQ(b.clip->get_y(), b.titleField->get_height() + 2);
    // The area ends 8 mm above the bottom of the window and the button begins at 7.5 mm, so half a
    // millimetre, about 1.4 pixels, stays free between them.
    EXPECT_DOUBLE_EQ(areaHeight(b), c.height - b.clip->get_y() - mm(8));
    EXPECT_DOUBLE_EQ(b.btnOk->get_x(), (c.width - mm(7)) * 0.5);
    EXPECT_DOUBLE_EQ(b.btnOk->get_y(), c.height - mm(7.5));
    EXPECT_DOUBLE_EQ(b.btnOk->get_width(), mm(7));
    // A show() while a box is open is ignored, so without this the next case would measure the box
    // of the previous one.
    Alert::destroy();
  }
  // The layout follows the stage.
  Alert::show("Info", "Hello", std::nullopt, std::nullopt);
  app.window()->resize(400, 300);
  app.stepFrames(1);
  // Four fifths again: 400 × 0.8 = 320 wide, leaving (400 - 320) / 2 = 40 at the left, and 300 ×
  // 0.8 = 240 high.
  EXPECT_EQ(alert().w->get_width(), 320);
  EXPECT_EQ(alert().w->get_x(), 40);
  EXPECT_EQ(alert().titleField->get_width(), 316);
  EXPECT_DOUBLE_EQ(alert().btnOk->get_y(), 240 - mm(7.5));
}

TEST_F(BoxTest, OneMessageBoxAtATime) {
  Alert::destroy();  // none open: nothing happens
  int children = app.stage()->get_numChildren();
  Alert::show("First", "one", std::nullopt, std::nullopt);
  Alert::show("Second", "two", std::nullopt, std::nullopt);
  EXPECT_EQ(alert().messageField->get_text(), "one");
  EXPECT_EQ(app.stage()->get_numChildren(), children + 1);
  Alert::destroy();
  Alert::show("Third", "three", std::nullopt, std::nullopt);
  EXPECT_EQ(alert().messageField->get_text(), "three");
}

TEST_F(BoxTest, MarkUpOnlyWhenAskedFor) {
  for (bool html : {false, true}) {
    Alert::show("<b>T</b>", "<b>bold</b> &amp; <i>it</i>", std::nullopt, std::nullopt, html);
    EXPECT_EQ(alert().titleField->get_text(), html ? "T" : "<b>T</b>");
    EXPECT_EQ(alert().messageField->get_text(), html ? "bold & it" : "<b>bold</b> &amp; <i>it</i>");
    // Needed before the second pass, whose show() would otherwise be dropped and leave the plain
    // text on display.
    Alert::destroy();
  }
  // A confirmation of a name that carries mark-up can show it as it is.
  Confirm::show("Confirm", "Delete <a.lua>?", nullptr, nullptr, std::nullopt, std::nullopt, false);
  EXPECT_EQ(confirm().messageField->get_text(), "Delete <a.lua>?");
}

TEST_F(BoxTest, EscapeClosesTheMessageBoxAndEnterPassesOn) {
  watchKeys();
  Alert::show("Info", "Hello", std::nullopt, std::nullopt);
  press(ENTER);
  EXPECT_TRUE(alert().isOpen());
  press(nme::ui::Keyboard::A);
  press(ESCAPE);
  EXPECT_FALSE(alert().isOpen());
  EXPECT_EQ(passed, (std::vector<int>{ENTER, nme::ui::Keyboard::A}));
}

TEST_F(BoxTest, OkButtonClosesAndTakesEveryListenerAlong) {
  auto stage = app.stage();
  auto before = uitest::allListeners(*stage);
  int children = stage->get_numChildren();
  Alert::show("Info", "Hello", std::nullopt, std::nullopt);
  // Own copies of the pointers, so the listener counts after the close do not depend on what the
  // box still holds.
  auto window = alert().w;
  auto ok = alert().btnOk;
  EXPECT_EQ(listeners(*stage, KeyboardEvent::KEY_DOWN), 1u);
  auto [x, y] = centreOf(ok, stage);
  click(x, y);
  EXPECT_FALSE(alert().isOpen());
  EXPECT_EQ(uitest::allListeners(*stage), before);
  EXPECT_EQ(uitest::allListeners(*window), 0u);
  EXPECT_EQ(uitest::allListeners(*window->modalBackground), 0u);
  EXPECT_EQ(uitest::allListeners(*ok), 0u);
  EXPECT_EQ(stage->get_numChildren(), children);
}

TEST_F(BoxTest, MessageFollowsTheDragAndTheWheelWithinItsLimits) {
  Alert::show("Info", lines(60), std::nullopt, 200.0);
  auto& b = alert();
  double x = 400, top = areaTop(b), h = b.messageField->get_textHeight();
  // The message follows the pointer one to one: 30 pixels up moves it from 0 to -30. The drag back
  // by 90 would end at 60 and is held at 0.
  drag(x, top + 40, x, top + 10);
  EXPECT_EQ(b.messageField->get_y(), -30);
  drag(x, top + 10, x, top + 100);
  EXPECT_EQ(b.messageField->get_y(), 0) << "never below its start";
  // Forty drags of 100 pixels ask for 4000, enough to run into the upper limit, the text height
  // plus 2.
  for (int i = 0; i < 40; ++i) drag(x, top + 100, x, top);
  EXPECT_EQ(b.messageField->get_y(), -(h + 2)) << "up until it has left the area";

  // A press on the title records the pointer but drags nothing.
  b.messageField->set_y(0);
  drag(x, b.w->get_y() + 5, x, b.w->get_y() + 50);
  EXPECT_EQ(b.messageField->get_y(), 0);
  EXPECT_EQ(b.oldStageY, b.w->get_y() + 5);

  // The wheel: 3 pixels a unit, 3 units a notch, over the message;
  // nothing over the title.
  app.mouseMove(x, b.w->get_y() + 5);
  app.wheel(-1);
  app.stepFrames(1);
  EXPECT_EQ(b.messageField->get_y(), 0);
  app.mouseMove(x, top + 20);
  app.wheel(-1);
  app.stepFrames(1);
  EXPECT_EQ(b.messageField->get_y(), -9);
}

// One key pressed in a fresh confirmation, the calls expected of each function, and whether the
// box is still open afterwards.
struct KeyCase {
  int key;
  int confirmed, canceled;
  bool open;
};

TEST_F(BoxTest, EnterConfirmsEscapeCancelsOtherKeysPassOn) {
  watchKeys();
  for (KeyCase c : {KeyCase{ENTER, 1, 0, false}, KeyCase{ESCAPE, 0, 1, false}, KeyCase{nme::ui::Keyboard::A, 0, 0, true}}) {
    passed.clear();
    // The function values point back at these counters, so the counters must live until the box is
    // gone; destroy() at the end of the pass sees to that for A, which leaves the box open.
    Counter ok, cancel;
    Confirm::show("Confirm", "Sure?", ok.fn(), cancel.fn(), std::nullopt, std::nullopt);
    press(c.key);
    EXPECT_EQ(ok.calls, c.confirmed) << c.key;
    EXPECT_EQ(cancel.calls, c.canceled) << c.key;
    EXPECT_EQ(confirm().isOpen(), c.open) << c.key;
    EXPECT_EQ(passed.empty(), !c.open) << "a key the box acts on is stopped";
    Confirm::destroy();
    EXPECT_EQ(ok.calls + cancel.calls, c.confirmed + c.canceled) << "destroy calls nobody";
  }
}

TEST_F(BoxTest, ButtonsSitSideBySideAndCallTheirFunction) {
  Counter ok, cancel;
  Confirm::show("Confirm", "Sure?", ok.fn(), nullptr, 300.0, 200.0);
  auto& b = confirm();
  // The pair measures 7 + 1 + 7 = 15 mm, about 42.5 pixels, and is centred as one block: OK starts
  // near 128.7 and Cancel 8 mm, 22.7 pixels, further right.
  EXPECT_DOUBLE_EQ(b.btnOk->get_x(), (300 - mm(15)) * 0.5);
  EXPECT_DOUBLE_EQ(b.btnCancel->get_x(), b.btnOk->get_x() + mm(7) + mm(1));
  EXPECT_DOUBLE_EQ(b.btnOk->get_y(), 200 - mm(7.5));
  EXPECT_DOUBLE_EQ(b.btnCancel->get_y(), 200 - mm(7.5));
  auto [cx, cy] = centreOf(b.btnCancel, app.stage());
  click(cx, cy);  // no cancel function: the box just closes
  EXPECT_FALSE(confirm().isOpen());

  Confirm::show("Confirm", "Sure?", ok.fn(), cancel.fn(), std::nullopt, std::nullopt);
  app.window()->resize(500, 400);
  app.stepFrames(1);
  EXPECT_DOUBLE_EQ(confirm().btnOk->get_x(), (400 - mm(15)) * 0.5);
  EXPECT_DOUBLE_EQ(confirm().btnCancel->get_y(), 320 - mm(7.5));
  auto [ox, oy] = centreOf(confirm().btnOk, app.stage());
  click(ox, oy);
  EXPECT_EQ(ok.calls, 1);
  EXPECT_EQ(cancel.calls, 0);
}

TEST_F(BoxTest, CallbackMayOpenTheNextBox) {
  Counter second;
  Counter first;
  // The new show() comes from inside the confirm function of the old box. As show() is ignored
  // while a box is open, the old one has to count as closed before its function runs.
  auto openNext = first.fn([&] { Confirm::show("Again", "Really?", second.fn(), nullptr, std::nullopt, std::nullopt); });
  Confirm::show("Confirm", "Sure?", openNext, nullptr, std::nullopt, std::nullopt);
  press(ENTER);
  EXPECT_EQ(first.calls, 1);
  // The new box being open also shows that the Enter that closed the old one did not confirm it as
  // well.
  ASSERT_TRUE(confirm().isOpen());
  EXPECT_EQ(confirm().messageField->get_text(), "Really?");
  press(ENTER);
  EXPECT_EQ(second.calls, 1);
  EXPECT_FALSE(confirm().isOpen());
}

TEST_F(BoxTest, ASecondConfirmationIsDroppedWithItsCallbacks) {
  Counter first, dropped;
  Confirm::show("Confirm", "First", first.fn(), first.fn(), std::nullopt, std::nullopt);
  Confirm::show("Confirm", "Second", dropped.fn(), dropped.fn(), std::nullopt, std::nullopt);
  EXPECT_EQ(confirm().messageField->get_text(), "First");
  press(ENTER);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(dropped.calls, 0);
}

TEST_F(BoxTest, ConfirmationDragsFromTheMessageButNotFromAButton) {
  Confirm::show("Confirm", lines(60), nullptr, nullptr, std::nullopt, 200.0);
  auto& b = confirm();
  double top = areaTop(b);
  drag(400, top + 40, 400, top + 20);
  EXPECT_EQ(b.messageField->get_y(), -20);
  b.messageField->set_y(-20);
  // The OK button lies in the band of the area's bottom edge.
  auto [bx, by] = centreOf(b.btnOk, app.stage());
  // The press starts on OK, so the message does not follow; the release 15 pixels above the
  // button's centre is not taken as a click, and the box stays open.
  drag(bx, by, bx, by - 15);
  EXPECT_EQ(b.messageField->get_y(), -20);
  EXPECT_TRUE(b.isOpen());
}

TEST_F(BoxTest, KeysGoToTheBoxOnTop) {
  Counter canceled;
  Alert::show("Error", "Below", std::nullopt, std::nullopt);
  Confirm::show("Confirm", "Above", nullptr, canceled.fn(), 300.0, 200.0);
  // Both boxes close on Escape, so this press must end at the upper one; if it travelled on, the
  // message box would vanish with it.
  press(ESCAPE);
  EXPECT_EQ(canceled.calls, 1);
  EXPECT_FALSE(confirm().isOpen());
  EXPECT_TRUE(alert().isOpen()) << "the box beneath stays until its own Escape";
  press(ESCAPE);
  EXPECT_FALSE(alert().isOpen());
}

}  // namespace
