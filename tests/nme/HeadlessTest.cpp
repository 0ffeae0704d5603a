// Input injected into the headless window goes through the SDL mapping and
// reaches the display list as the platform's events.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nme/app/Application.h"
#include "nme/app/Headless.h"
#include "nme/backend/window/headless/HeadlessWindow.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/events/TextEvent.h"
#include "nme/ui/Keyboard.h"
#include "support/TestUtil.h"

using nme::app::Headless;
using nme::ui::Keyboard;
using namespace nme::events;

namespace {

// Plain copies of an event's values, taken while the listener runs, so the tests can check them
// after stepFrames has returned.
struct Seen {
  std::string type;
  std::string target;
  double x = 0, y = 0;
  int delta = 0;
  bool shift = false, ctrl = false, command = false;
};

class HeadlessTest : public ::testing::Test {
 protected:
  // The box covers x 100 to 150 and y 20 to 60 of the 200 x 100 stage. The tests rely on these
  // numbers: (110, 30) hits it and (5, 5) hits just the stage.
  HeadlessTest() : app(200, 100, 60, 0xFFFFFF) {
    box = std::make_shared<nme::display::Sprite>();
    box->set_name("box");
    box->get_graphics()->beginFill(0xFF0000);
    box->get_graphics()->drawRect(0, 0, 50, 40);
    box->get_graphics()->endFill();
    box->set_x(100);
    box->set_y(20);
    app.stage()->addChild(box);
    app.stepFrames(1);
  }

  // Listens on the stage, so events aimed at the box are recorded as they bubble up, with the box
  // still as their target. The listener keeps a pointer to the fixture and appends to seen in
  // order of arrival.
  void recordMouse(const char* type) {
    app.stage()->addEventListener(type, [this](MouseEvent& e) {
      auto target = e.targetAs<nme::display::DisplayObject>();
      // The stage is recognised by identity, not by its name.
      seen.push_back({e.type, target == app.stage() ? "stage" : target->get_name(), e.localX, e.localY, e.delta,
                      e.shiftKey, e.ctrlKey, e.commandKey});
    });
  }

  Headless app;
  nme::display::SpritePtr box;
  std::vector<Seen> seen;
};

TEST_F(HeadlessTest, MouseReachesTheObjectUnderThePointer) {
  for (const char* t : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::CLICK, MouseEvent::MOUSE_WHEEL,
                        MouseEvent::RIGHT_MOUSE_DOWN})
    recordMouse(t);
  app.click(110, 30);
  // No position is given: the wheel turns where the click left the pointer, so the box is the
  // target again.
  app.wheel(-1);
  app.mouseDown(5, 5, Headless::RIGHT_BUTTON);
  EXPECT_TRUE(seen.empty()) << "input waits for the next pass of the loop";
  app.stepFrames(1);

  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].type, "mouseDown");
  EXPECT_EQ(seen[0].target, "box");
  // The click at (110, 30) less the box's position (100, 20) gives (10, 10).
  EXPECT_EQ(seen[0].x, 10);  // in the box's own coordinates
  EXPECT_EQ(seen[0].y, 10);
  EXPECT_EQ(seen[1].type, "mouseUp");
  EXPECT_EQ(seen[2].type, "click");
  EXPECT_EQ(seen[3].type, "mouseWheel");
  EXPECT_EQ(seen[3].target, "box");
  EXPECT_EQ(seen[3].delta, -3) << "a notch is three lines";
  EXPECT_EQ(seen[4].type, "rightMouseDown");
  EXPECT_EQ(seen[4].target, "stage");
}

TEST_F(HeadlessTest, ModifiersHeldAtTheKeyboardReachMouseEvents) {
  recordMouse(MouseEvent::MOUSE_DOWN);
  // The key is not released before the mouse goes down. mouseDown is given no modifier itself, so
  // the flags checked below come from the held key.
  app.keyDown(Keyboard::CONTROL, Headless::CONTROL);
  app.mouseDown(110, 30);
  app.stepFrames(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].ctrl);
  EXPECT_TRUE(seen[0].command);
  EXPECT_FALSE(seen[0].shift);
}

TEST_F(HeadlessTest, KeysAndTextReachTheStage) {
  std::vector<KeyboardEvent> keys;
  std::string text;
  auto keep = [&](KeyboardEvent& e) { keys.push_back(e); };
  app.stage()->addEventListener(KeyboardEvent::KEY_DOWN, keep);
  app.stage()->addEventListener(KeyboardEvent::KEY_UP, keep);
  // The bar after each event shows in the result how the text was split.
  app.stage()->addEventListener(TextEvent::TEXT_INPUT, [&](TextEvent& e) { text += e.text + "|"; });

  // pressKey gives a down and an up, each keyDown a down alone, hence the four events counted
  // below.
  app.pressKey(Keyboard::A, Headless::SHIFT);
  app.keyDown(Keyboard::S, Headless::CONTROL);
  app.keyDown(Keyboard::NUMPAD_ENTER);
  app.typeText("Aé");
  // Longer than one SDL text event holds: it arrives in whole characters.
  app.typeText(std::string(20, 'x') + "€€€€");
  app.stepFrames(1);

  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].type, "keyDown");
  EXPECT_EQ(keys[0].keyCode, 65);
  EXPECT_EQ(keys[0].charCode, 'A');
  EXPECT_TRUE(keys[0].shiftKey);
  EXPECT_EQ(keys[1].type, "keyUp");
  EXPECT_EQ(keys[2].keyCode, 83);
  EXPECT_TRUE(keys[2].ctrlKey);
  EXPECT_TRUE(keys[2].commandKey) << "Control stands for Command";
  // The numeric pad's Enter has its own key code and location, unlike the main Enter, which types
  // 13.
  EXPECT_EQ(keys[3].keyCode, 108);
  EXPECT_EQ(keys[3].keyLocation, 3);
  // Twenty x's and three euro signs of three bytes make 29 bytes of UTF-8. The fourth sign would
  // make 32, with no room for the terminator in SDL's 32 bytes, so it comes alone.
  EXPECT_EQ(text, "Aé|" + std::string(20, 'x') + "€€€|€|");
}

// keyOf and the window's layout agree: the key given for a character types it.
TEST_F(HeadlessTest, KeysOfCharactersTypeThem) {
  std::vector<int> typed;
  app.stage()->addEventListener(KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) { typed.push_back(e.charCode); });
  const std::string chars = "aZ7 !)_+<>?[]\\;'\"~\n\t";
  for (char c : chars) {
    auto [key, mod] = Headless::keyOf(c);
    app.keyDown(key, mod);
  }
  app.stepFrames(1);
  // Must hold before the loop, which indexes typed by positions in chars.
  ASSERT_EQ(typed.size(), chars.size());
  // Enter types a carriage return, 13, where the string has a newline; the other characters come
  // back unchanged.
  for (std::size_t i = 0; i < chars.size(); ++i) EXPECT_EQ(typed[i], chars[i] == '\n' ? 13 : chars[i]) << i;
  // A character that no key types gives key 0.
  EXPECT_EQ(Headless::keyOf('\x01').first, 0);
}

TEST_F(HeadlessTest, WindowEventsReachTheStage) {
  std::vector<std::string> events;
  for (const char* type : {Event::RESIZE, Event::ACTIVATE, Event::DEACTIVATE, Event::CLOSE})
    app.stage()->addEventListener(type, [&](Event& e) { events.push_back(e.type); });
  app.window()->resize(320, 240);
  app.focus(false);
  app.stepFrames(1);
  EXPECT_FALSE(app.window()->get_active());
  app.focus(true);
  app.stepFrames(1);
  EXPECT_TRUE(app.window()->get_active());
  EXPECT_EQ(app.stage()->get_stageWidth(), 320);
  EXPECT_EQ(app.stage()->get_stageHeight(), 240);
  EXPECT_EQ(app.window()->get_width(), 320);

  app.window()->close();
  // Five frames are asked for, yet "close" may appear just once in the list below.
  app.stepFrames(5);
  EXPECT_EQ(events, (std::vector<std::string>{"resize", "deactivate", "activate", "close"}));
  EXPECT_TRUE(nme::app::Application::loop()->quitting());
}

TEST_F(HeadlessTest, CaptureWritesTheCompositedStage) {
  // The process id keeps test runs at the same time from sharing a file.
  std::string path = std::filesystem::temp_directory_path() / ("qn-capture-" + std::to_string(::getpid()) + ".png");
  app.capture(path);
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 200);
  EXPECT_EQ(cairo_image_surface_get_height(png), 100);
  auto pixel = [&](int x, int y) {
    // The stride is in bytes and may exceed four times the width, so the row is found in bytes
    // before x counts whole pixels. The mask drops the top byte, leaving RGB.
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png))[x] &
           0xFFFFFF;
  };
  EXPECT_EQ(pixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(pixel(120, 40), 0xFF0000u);
  cairo_surface_destroy(png);
  std::filesystem::remove(path);

  // A file that cannot be written must raise an error, not pass silently.
  EXPECT_NE(qntest::errorOf([&] { app.capture("/no/such/dir/x.png"); }), "(no error)");
}

}  // namespace
