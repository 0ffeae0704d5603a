// Scripted sessions at the keyboard and mouse of the headless window: the
// input goes through the SDL mapping and the stage to the text fields.
#include <gtest/gtest.h>

#include <string>

#include "nme/app/Headless.h"
#include "nme/desktop/Clipboard.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "nme/ui/Keyboard.h"

using nme::app::Headless;
using nme::ui::Keyboard;
using nme::text::TextField;

namespace {

class TextSession : public ::testing::Test {
 protected:
  TextSession() : app(400, 300, 60, 0xFFFFFF) {
    field = std::make_shared<TextField>();
    field->set_defaultTextFormat(std::make_shared<nme::text::TextFormat>(std::string("_typewriter"), 12.0, 0));
    field->set_type(nme::text::TextFieldType::INPUT);
    field->set_multiline(true);
    field->set_border(true);
    field->set_x(20);
    field->set_y(20);
    field->set_width(300);
    field->set_height(100);
    app.stage()->addChild(field);
    field->addEventListener(nme::events::Event::CHANGE, [this](nme::events::Event&) { ++changes; });
    field->addEventListener(nme::events::Event::SCROLL, [this](nme::events::Event&) { ++scrolls; });
    app.stepFrames(1);
  }

  // Stage coordinates of the middle of a character.
  std::pair<double, double> at(int index) {
    auto b = field->getCharBoundaries(index);
    double top = field->getLineMetrics(0).get()->height * (field->get_scrollV() - 1);
    return {field->get_x() + b->x + b->width / 2, field->get_y() + b->y - top + b->height / 2};
  }
  void press(int key, int mod = 0) {
    app.pressKey(key, mod);
    app.stepFrames(1);
  }
  void type(const std::string& text) {
    app.typeText(text);
    app.stepFrames(1);
  }
  std::pair<int, int> sel() { return {field->get_selectionBeginIndex(), field->get_selectionEndIndex()}; }

  Headless app;
  std::shared_ptr<TextField> field;
  int changes = 0;
  int scrolls = 0;
};

using Sel = std::pair<int, int>;

TEST_F(TextSession, TypesSelectsCopiesAndPastes) {
  app.click(200, 60);
  app.stepFrames(1);
  EXPECT_EQ(app.stage()->get_focus(), field);
  type("hello world");
  EXPECT_EQ(field->get_text(), "hello world");
  EXPECT_EQ(field->get_caretIndex(), 11);
  // Word back with Control, then select the word with Shift.
  press(Keyboard::LEFT, Headless::CONTROL);
  EXPECT_EQ(sel(), Sel(6, 6));
  press(Keyboard::END, Headless::SHIFT);
  EXPECT_EQ(sel(), Sel(6, 11));
  press(Keyboard::C, Headless::CONTROL);
  auto clip = nme::desktop::Clipboard::get_generalClipboard();
  EXPECT_EQ(clip->getData(nme::desktop::ClipboardFormats::TEXT_FORMAT).asString(), "world");
  press(Keyboard::HOME);
  press(Keyboard::V, Headless::CONTROL);
  type(" ");
  EXPECT_EQ(field->get_text(), "world hello world");
  // Cut the first word and its space, paste it at the end on a new line.
  press(Keyboard::HOME);
  press(Keyboard::RIGHT, Headless::CONTROL | Headless::SHIFT);
  press(Keyboard::RIGHT, Headless::SHIFT);
  press(Keyboard::X, Headless::CONTROL);
  EXPECT_EQ(field->get_text(), "hello world");
  press(Keyboard::END, Headless::CONTROL);
  press(Keyboard::ENTER);
  press(Keyboard::V, Headless::CONTROL);
  EXPECT_EQ(field->get_text(), "hello world\nworld ");
  press(Keyboard::BACKSPACE);
  press(Keyboard::UP);
  press(Keyboard::DELETE);
  EXPECT_EQ(field->get_text(), "helloworld\nworld");  // Up kept the column: the space went
  EXPECT_EQ(changes, 8);  // one per edit: typing, paste, space, cut, Enter, paste, Backspace, Delete
}

TEST_F(TextSession, MouseSelectsByDragAndDoubleClick) {
  field->set_text("alpha beta gamma\nsecond line");
  app.stepFrames(1);
  auto [x1, y1] = at(2);
  auto [x2, y2] = at(13);
  app.mouseDown(x1 - 2, y1);
  app.mouseMove(x2 - 2, y2);
  app.mouseUp(x2 - 2, y2);
  app.stepFrames(1);
  EXPECT_EQ(sel(), Sel(2, 13));
  auto [xb, yb] = at(7);
  app.click(xb, yb);
  app.click(xb, yb);
  app.stepFrames(1);
  EXPECT_EQ(sel(), Sel(6, 10));
  // Shift and a click extend from the caret.
  auto [xs, ys] = at(20);
  app.keyDown(Keyboard::SHIFT, Headless::SHIFT);
  app.click(xs - 2, ys);
  app.keyUp(Keyboard::SHIFT);
  app.stepFrames(1);
  EXPECT_EQ(sel(), Sel(6, 20));
  // Typing replaces the selection.
  type("X");
  EXPECT_EQ(field->get_text(), "alpha Xond line");
  // A click beside the field takes the focus away; keys no longer edit.
  app.click(380, 280);
  app.stepFrames(1);
  EXPECT_EQ(app.stage()->get_focus(), nullptr);
  type("zzz");
  EXPECT_EQ(field->get_text(), "alpha Xond line");
}

TEST_F(TextSession, ScrollsByKeysAndWheel) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  field->set_text(text);
  app.click(100, 30);
  app.stepFrames(1);
  press(Keyboard::HOME, Headless::CONTROL);
  int visible = field->get_bottomScrollV() - field->get_scrollV() + 1;
  EXPECT_GT(visible, 3);
  press(Keyboard::PAGE_DOWN);
  EXPECT_EQ(field->get_scrollV(), 1 + visible);
  EXPECT_EQ(field->getLineIndexOfChar(field->get_caretIndex()), visible);
  EXPECT_EQ(scrolls, 1);
  // The wheel scrolls without moving the caret.
  int caret = field->get_caretIndex();
  app.mouseMove(100, 60);
  app.wheel(-1);
  app.stepFrames(1);
  EXPECT_EQ(field->get_scrollV(), 4 + visible) << "three lines a notch";
  EXPECT_EQ(field->get_caretIndex(), caret);
  EXPECT_EQ(scrolls, 2);
  // Moving the caret brings its line back into view.
  press(Keyboard::UP);
  EXPECT_EQ(field->get_scrollV(), visible);
  press(Keyboard::END, Headless::CONTROL);
  EXPECT_EQ(field->get_bottomScrollV(), field->get_numLines());
  EXPECT_EQ(field->get_scrollV(), field->get_maxScrollV());
  EXPECT_EQ(changes, 0);
}

}  // namespace
