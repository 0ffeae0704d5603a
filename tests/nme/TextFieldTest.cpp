/*
 * Tests the text field as a display object: events, focus, auto-sizing, default formats,
 * reflection and font registration. A scene puts one input field on a stage and feeds it the same
 * records a window would, so keys, text and clicks take the whole route from stage to field to
 * listeners. Listeners write what they see into a log, which fixes the order of events and the
 * selection at the moment of each. The tests on sizing, formats and reflection use fields without
 * a stage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "nme/backend/Input.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/TextEvent.h"
#include "nme/text/Font.h"
#include "nme/text/TextField.h"
#include "nme/utils/ByteArray.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

using namespace nme;
using nme::backend::InputEvent;
using nme::text::TextField;

namespace {

// A stage holding one text field, driven by input records as a window back
// end delivers them.
struct Scene {
  std::shared_ptr<display::Stage> stage = std::make_shared<display::Stage>(400, 300);
  std::shared_ptr<TextField> field = std::make_shared<TextField>();
  std::vector<std::string> log;

  // The field covers x 10 to 210 and y 20 to 120 of the stage. Mouse positions are given in stage
  // coordinates, so tests add this offset.
  Scene() {
    field->set_x(10);
    field->set_y(20);
    field->set_width(200);
    field->set_height(100);
    field->set_type(text::TextFieldType::INPUT);
    field->set_multiline(true);
    stage->addChild(field);
  }
  void send(InputEvent in) { stage->nmeHandleInput(in); }
  // Sends a press and its release from the same record. No text comes with it: a printable key
  // alone changes nothing, since its character arrives as a separate TextInput record.
  void key(int keyCode, int charCode = 0, bool shift = false, bool ctrl = false, bool alt = false) {
    InputEvent in{InputEvent::Type::KeyDown};
    in.keyCode = keyCode;
    in.charCode = charCode;
    in.shift = shift;
    in.ctrl = in.command = ctrl;
    in.alt = alt;
    send(in);
    in.type = InputEvent::Type::KeyUp;
    send(in);
  }
  void type(const std::string& text) {
    // Sends the key presses first and then one TextInput record with the whole string. A
    // lower-case letter gets its upper-case key code, 'd' (100) becoming 68, and other characters
    // get 0.
    for (unsigned char c : text) key(c >= 'a' && c <= 'z' ? c - 32 : 0, c);
    InputEvent in{InputEvent::Type::TextInput};
    in.text = text;
    send(in);
  }
  void click(double x, double y) {
    InputEvent in{InputEvent::Type::MouseDown};
    in.x = x;
    in.y = y;
    send(in);
    in.type = InputEvent::Type::MouseUp;
    send(in);
  }
  // Records events of the field the way the editor's capture reads them.
  void listen() {
    // The listener runs before the field acts on the key, so the logged selection is the one from
    // before the edit. It captures this, so the scene must stay where it is while the field can
    // still send events.
    field->addEventListener("keyDown", [this](events::KeyboardEvent& e) {
      log.push_back("keyDown " + std::to_string(e.keyCode) + " sel " + std::to_string(field->get_selectionBeginIndex()) +
                    "-" + std::to_string(field->get_selectionEndIndex()));
    });
    // Also runs ahead of the edit, which is what allows a listener to cancel it; the change event
    // comes after and sees the new text.
    field->addEventListener("textInput", [this](events::TextEvent& e) {
      log.push_back("textInput '" + e.text + "' sel " + std::to_string(field->get_selectionBeginIndex()) + "-" +
                    std::to_string(field->get_selectionEndIndex()));
    });
    // The text is logged too, which proves that the edit is complete when the event arrives.
    field->addEventListener("change", [this](events::Event&) { log.push_back("change " + field->get_text()); });
  }
};

using Log = std::vector<std::string>;

}  // namespace

TEST(TextField, UserEditsArriveAsKeyDownThenTextInputThenChange) {
  Scene s;
  s.field->set_text("abc");
  s.listen();
  s.click(10 + 150, 20 + 10);  // right of the text: the caret goes to its end
  // The click alone gave the field its focus, without which the key records would not reach it.
  EXPECT_EQ(s.stage->get_focus(), s.field);
  EXPECT_EQ(s.field->get_caretIndex(), 3);
  s.type("d");
  s.key(8);  // Backspace
  s.key(13, 13);
  s.field->setSelection(1, 3);
  s.key('X', 'x');
  // Enter yields a textInput from the key press itself, with no TextInput record sent. Backspace
  // yields none. The plain X key leaves just its keyDown, with the selection 1-3 untouched.
  EXPECT_EQ(s.log, (Log{"keyDown 68 sel 3-3", "textInput 'd' sel 3-3", "change abcd", "keyDown 8 sel 4-4",
                        "change abc", "keyDown 13 sel 3-3", "textInput '\n' sel 3-3", "change abc\n",
                        "keyDown 88 sel 1-3"}));
  s.log.clear();
  InputEvent in{InputEvent::Type::TextInput};
  in.text = "x";
  s.send(in);
  // The text was "abc\n"; the selected "bc" gives way to "x", and the line break stays.
  EXPECT_EQ(s.field->get_text(), "ax\n");
  EXPECT_EQ(s.log, (Log{"textInput 'x' sel 1-3", "change ax\n"}));
}

TEST(TextField, ListenersCanSwallowKeysAndCancelInput) {
  Scene s;
  s.field->set_text("abc");
  s.stage->set_focus(s.field);
  s.field->setSelection(3, 3);
  // The editor's Alt+Return: stopped at once, so the field does nothing.
  auto swallow = s.field->addEventListener("keyDown", [](events::KeyboardEvent& e) {
    // The field's own key handling comes after the listeners, so stopping the event at once keeps
    // it from inserting a line break. Return without Alt passes through.
    if (e.altKey && e.charCode == 13) e.stopImmediatePropagation();
  });
  s.key(13, 13, false, false, true);
  EXPECT_EQ(s.field->get_text(), "abc");
  s.key(13, 13);
  EXPECT_EQ(s.field->get_text(), "abc\n");
  s.field->addEventListener("textInput", [](events::TextEvent& e) {
    if (e.text == "!") e.preventDefault();
  });
  s.type("!");
  s.type("?");
  // Cancelling "!" drops that one input; the "?" that follows goes in as usual.
  EXPECT_EQ(s.field->get_text(), "abc\n?");
  // Removing every listener leaves the field's own editing in place.
  s.field->removeAllEvents();
  s.key(8);
  EXPECT_EQ(s.field->get_text(), "abc\n");
  // A field that is not an input takes no edits, but keeps its selection keys.
  s.field->set_type(text::TextFieldType::DYNAMIC);
  s.type("z");
  s.key(8);
  s.key('A', 'a', false, true);
  EXPECT_EQ(s.field->get_text(), "abc\n");
  // Ctrl+A still selects the four characters, although typing and Backspace were ignored.
  EXPECT_EQ(s.field->get_selectionEndIndex(), 4);
}

TEST(TextField, ScrollEventsComeFromScrollingOnly) {
  Scene s;
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + "\n";
  s.field->set_text(text);
  int scrolls = 0;
  s.field->addEventListener("scroll", [&](events::Event& e) {
    EXPECT_FALSE(e.bubbles);
    ++scrolls;
  });
  s.field->set_scrollV(10);
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(s.field->get_scrollV(), 10);
  // The wheel over the field scrolls it; positive is away from the user.
  InputEvent w{InputEvent::Type::Wheel};
  // The pointer position decides which object gets the wheel; (50, 50) lies inside the field. Each
  // unit moves one line, so 10 - 3 = 7.
  w.x = 50;
  w.y = 50;
  w.wheelDelta = 3;
  s.send(w);
  EXPECT_EQ(s.field->get_scrollV(), 7);
  EXPECT_EQ(scrolls, 2);
  s.field->set_mouseWheelEnabled(false);
  s.send(w);
  // With the wheel disabled, neither the position nor the number of scroll events changes.
  EXPECT_EQ(s.field->get_scrollV(), 7);
  // Shrinking the text moves the first line, reported once.
  s.field->set_text("short");
  EXPECT_EQ(s.field->get_scrollV(), 1);
  EXPECT_EQ(scrolls, 3);
  s.field->set_text("other");
  // Going from one short text to another leaves the first line at 1, so there is nothing to
  // report.
  EXPECT_EQ(scrolls, 3);
}

TEST(TextField, AutoSizeKeepsItsAnchorInTheParent) {
  auto f = std::make_shared<TextField>();
  f->set_x(100);
  f->set_autoSize(text::TextFieldAutoSize::RIGHT);
  double right = f->get_x() + f->get_width();
  // A new field is 100 wide, and an empty one keeps that width when auto-sizing is turned on: 100
  // + 100. Longer text must then move x to the left so that the sum stays 200.
  EXPECT_DOUBLE_EQ(right, 200);
  f->set_text("a longer text");
  EXPECT_DOUBLE_EQ(f->get_x() + f->get_width(), 200);
  EXPECT_GT(f->get_width(), 50);
  // The 4 is the 2 pixel margin above and below the text, and the sum is rounded up to a whole
  // pixel.
  EXPECT_DOUBLE_EQ(f->get_height(), std::ceil(f->get_textHeight() + 4));
  f->set_autoSize(text::TextFieldAutoSize::NONE);
  f->set_width(30);
  EXPECT_DOUBLE_EQ(f->get_width(), 30);
}

// A list row's label: given a width, set to auto-size and then to wrap, it
// wraps its text at that width instead of at the width of no text.
TEST(TextField, AnEmptyFieldSetToAutoSizeKeepsItsWidthForWrapping) {
  auto f = std::make_shared<TextField>();
  f->set_width(300);
  f->set_autoSize(text::TextFieldAutoSize::LEFT);
  // With no text there is nothing to fit, so the given 300 stays. Shrinking here would leave
  // set_wordWrap a width of almost nothing to wrap at.
  EXPECT_DOUBLE_EQ(f->get_width(), 300);
  f->set_wordWrap(true);
  f->set_text("Display");
  EXPECT_DOUBLE_EQ(f->get_width(), 300);
  EXPECT_EQ(f->get_numLines(), 1);
  // Without wrapping the width still follows the text.
  f->set_wordWrap(false);
  EXPECT_LT(f->get_width(), 300);
}

// A field measures its empty line, and takes what is typed into it, in its
// default format, whether the format came before or after the other
// settings: a dialog's message field set to auto-size before it is given
// its format sizes as one given the format first.
TEST(TextField, AnEmptyFieldStandsOnItsDefaultFormat) {
  auto big = std::make_shared<text::TextFormat>(std::string("_typewriter"), 30.0, 0x102030);
  auto formatFirst = std::make_shared<TextField>();
  formatFirst->set_defaultTextFormat(big);
  formatFirst->set_autoSize(text::TextFieldAutoSize::LEFT);
  auto formatAfter = std::make_shared<TextField>();
  formatAfter->set_autoSize(text::TextFieldAutoSize::LEFT);
  // Measured before the format is set, as the yardstick for the larger font below.
  double small = formatAfter->get_height();
  formatAfter->set_defaultTextFormat(big);
  // A field whose text was there and went: it too takes the format it is given.
  auto emptied = std::make_shared<TextField>();
  emptied->set_autoSize(text::TextFieldAutoSize::LEFT);
  emptied->set_text("gone");
  emptied->set_text("");
  emptied->set_defaultTextFormat(big);
  for (const auto& f : {formatFirst, formatAfter, emptied}) {
    // The factor leaves room for rounding and the fixed margins, yet fails if the empty line were
    // still measured in the old format.
    EXPECT_GT(f->get_height(), small * 1.8);
    EXPECT_DOUBLE_EQ(f->get_height(), formatFirst->get_height());
    // The indices -1, -1 ask about the field as a whole, which gives an answer even when there is
    // no text.
    EXPECT_EQ(f->getTextFormat(-1, -1)->font, std::optional<std::string>("_typewriter"));
  }
  // A field with text keeps the format of its text; the default waits for
  // new text.
  auto filled = std::make_shared<TextField>();
  filled->set_text("kept");
  filled->set_defaultTextFormat(big);
  // The existing text stays in the font it was entered with. Just the appended characters, 4 to 7,
  // take the new default.
  EXPECT_EQ(filled->getTextFormat(0, 4)->font, std::optional<std::string>("_sans"));
  filled->appendText("new");
  EXPECT_EQ(filled->getTextFormat(4, 7)->font, std::optional<std::string>("_typewriter"));
}

TEST(TextField, ReachableByReflectionAsScriptsUseIt) {
  const rt::ClassInfo* cls = rt::Type::resolveClass("nme.text.TextField");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic tf = rt::Type::createInstance(*cls, {});
  // A script may assign the plain string; the property turns it into the enum value, as reading it
  // back shows.
  rt::Reflect::setProperty(tf, "type", "input");
  EXPECT_EQ(rt::Reflect::field(tf, "type").toString(), "TextFieldType.INPUT");
  rt::Reflect::setProperty(tf, "autoSize", rt::Type::resolveEnum("nme.text.TextFieldAutoSize")->createByName("LEFT"));
  rt::Reflect::setProperty(tf, "text", "h\xC3\xA9llo");
  // Counts characters, not bytes: the accented letter takes two bytes, so the string holds six.
  EXPECT_EQ(rt::Reflect::field(tf, "length").asInt(), 5);

  const rt::ClassInfo* fmtCls = rt::Type::resolveClass("nme.text.TextFormat");
  ASSERT_NE(fmtCls, nullptr);
  // The null stands for a size left open, and the arguments after the colour are left out. Both
  // read back as null, meaning unset, which differs from zero or false.
  std::vector<rt::Dynamic> args{"_serif", rt::Dynamic(), 0xFF0000};
  rt::Dynamic fmt = rt::Type::createInstance(*fmtCls, args);
  EXPECT_TRUE(rt::Reflect::field(fmt, "size").isNull());
  EXPECT_TRUE(rt::Reflect::field(fmt, "bold").isNull());
  rt::Reflect::field(tf, "setTextFormat")(fmt, 1, 3);
  rt::Dynamic got = rt::Reflect::field(tf, "getTextFormat")(1, 3);
  EXPECT_EQ(rt::Reflect::field(got, "color").asInt(), 0xFF0000);
  EXPECT_EQ(rt::Reflect::field(got, "font").asString(), "_serif");
  // The range 0-3 covers one character in the default colour and two red ones. A property that is
  // not the same throughout is given as null.
  EXPECT_TRUE(rt::Reflect::field(rt::Reflect::field(tf, "getTextFormat")(0, 3), "color").isNull());
  EXPECT_EQ(rt::Reflect::field(rt::Reflect::field(tf, "defaultTextFormat"), "font").asString(), "_sans");

  rt::Dynamic box = rt::Reflect::field(tf, "getCharBoundaries")(1);
  // The second character starts where the first ends, after the 2 pixel margin.
  EXPECT_EQ(rt::Reflect::field(box, "x").asFloat(), rt::Reflect::field(rt::Reflect::field(tf, "getCharBoundaries")(0), "width").asFloat() + 2);
  EXPECT_TRUE(rt::Reflect::field(tf, "getCharBoundaries")(99).isNull());
  rt::Dynamic m = rt::Reflect::field(tf, "getLineMetrics")(0);
  EXPECT_GT(rt::Reflect::field(m, "height").asFloat(), 10);
  EXPECT_EQ(rt::Reflect::field(tf, "getLineText")(0).asString(), "h\xC3\xA9llo");
  // The text has a single line, so index 1 is out of range and throws, while a bad character index
  // above gave null.
  EXPECT_THROW(rt::Reflect::field(tf, "getLineText")(1), rt::Error);
  EXPECT_EQ(rt::Reflect::field(cls->value(), "gap").asFloat(), 2);

  const rt::ClassInfo* align = rt::Type::resolveClass("nme.text.TextFormatAlign");
  ASSERT_NE(align, nullptr);
  // The alignments are plain strings on a class, unlike the types below, which resolve as enums.
  // Scripts can thus pass "center" directly.
  EXPECT_EQ(rt::Reflect::field(align->value(), "CENTER").asString(), "center");
  for (const char* e : {"nme.text.TextFieldType", "nme.text.TextFieldAutoSize", "nme.text.FontStyle",
                        "nme.text.FontType", "nme.text.AntiAliasType"})
    EXPECT_NE(rt::Type::resolveEnum(e), nullptr) << e;
}

TEST(TextField, FontDataRegisteredFromABytesBuffer) {
  // Needs this font file to be installed at this path, as well as the monospaced face looked up at
  // the end.
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto data = std::make_shared<utils::ByteArray>(bytes);
  auto font = std::make_shared<text::Font>();
  // Registering reads the name and style out of the data and fills them into the font object,
  // which was empty until then.
  text::Font::registerFontData(font, data);
  EXPECT_EQ(font->fontName, "DejaVu Serif Bold");
  EXPECT_EQ(font->fontStyle, text::FontStyle::BOLD);
  auto listed = text::Font::enumerateFonts(false);
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](auto& f) { return f->fontName == "DejaVu Serif Bold"; }));
  EXPECT_TRUE(font->hasGlyphs("Abc"));
  EXPECT_FALSE(font->hasGlyphs("\xE4\xB8\xAD"));
  text::Font::unregisterFontData(font);
  // The list is fetched again, since the question is whether a new listing still names the font.
  listed = text::Font::enumerateFonts(false);
  EXPECT_FALSE(std::any_of(listed.begin(), listed.end(), [](auto& f) { return f->fontName == "DejaVu Serif Bold"; }));
  // A missing font and missing data are each refused with an error that scripts can catch.
  EXPECT_THROW(text::Font::registerFontData(nullptr, data), rt::Error);
  EXPECT_THROW(text::Font::registerFontData(font, nullptr), rt::Error);
  // Passing true brings in the fonts installed on the system, marked as DEVICE.
  auto devices = text::Font::enumerateFonts(true);
  EXPECT_TRUE(std::any_of(devices.begin(), devices.end(), [](auto& f) {
    return f->fontName == "DejaVu Sans Mono" && f->fontType == text::FontType::DEVICE;
  }));
}
