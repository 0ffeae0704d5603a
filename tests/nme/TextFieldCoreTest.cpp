/*
 * Drives a text field core directly, without a stage or display list, and checks text, selection,
 * scrolling, sizing and mark-up through its public calls. A small fixture pairs the core with a
 * host that logs reports and holds a fake clipboard, so a test can compare both the resulting
 * state and the exact order of notifications. Expected pixel positions are built from the measured
 * advance and line height of a monospaced font plus a 2 pixel margin on each side. Most tests run
 * one field through a sequence of steps, so a later expectation depends on the text, selection and
 * log left by the earlier ones.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "nme/backend/text/FontRegistry.h"
#include "nme/backend/text/Html.h"
#include "nme/backend/text/TextFieldCore.h"
#include "nme/backend/text/TextPainter.h"

using namespace nme::backend::text;

namespace {

// Values for KeyInput::keyCode. Letter shortcuts use the upper-case character itself, as in
// key('C', false, true).
constexpr int BACKSPACE = 8, ENTER = 13, PAGE_DOWN = 34, END = 35, HOME = 36, LEFT = 37, UP = 38, RIGHT = 39,
              DOWN = 40, DELETE = 46;

// Records what the field reports, in order.
struct Host : TextFieldHost {
  std::vector<std::string> log;
  std::string clipboard;
  // When set, beforeTextInput refuses the text, but the attempt is logged first. A cancelled input
  // therefore shows as an "input:" entry with no "change" after it.
  bool cancelInput = false;
  bool beforeTextInput(const std::string& text) override {
    log.push_back("input:" + text);
    return !cancelInput;
  }
  void afterChange() override { log.push_back("change"); }
  void afterScroll() override { log.push_back("scroll"); }
  // An engaged optional is returned even when the string is empty, so the field sees an empty
  // clipboard and not an unavailable one.
  std::optional<std::string> readClipboard() override { return clipboard; }
  void writeClipboard(const std::string& text) override { clipboard = text; }
};

// The host is declared before the core because members are built in declaration order and the core
// is handed the host's address. A copied Field would still point at the first one's host, so tests
// build it in place.
struct Field {
  Host host;
  TextFieldCore f{&host};
  float a;  // advance of one monospaced character
  double lineH;
  // The default format goes in before the text so that the text is laid out in the measured font.
  // Setting up leaves the log empty, which tests rely on when they compare the whole log. Passing
  // false for input makes a field that code can change but the user cannot edit; multiline is on
  // in either case.
  explicit Field(std::string_view text, bool input = true) {
    TextFormatData d;
    d.font = "_typewriter";
    d.size = 12;
    f.setDefaultFormat(d);
    f.editable = input;
    f.multiline = true;
    f.setText(text);
    char32_t c = 'x';
    // Asks for the same face and size as the default format, neither bold nor italic, so that
    // expected positions follow whatever font the machine supplies.
    auto font = FontRegistry::instance().font("_typewriter", false, false, 12);
    font->measure(&c, 1, &a);
    lineH = font->ascent() + font->descent();
  }
  void key(int code, bool shift = false, bool ctrl = false, int charCode = 0) {
    KeyInput k;
    k.keyCode = code;
    k.charCode = charCode;
    k.shift = shift;
    // Sets both modifier flags, so a shortcut test does not depend on which of the two the field
    // looks at.
    k.ctrl = k.command = ctrl;
    f.keyDown(k);
  }
  // Gives the ordered pair, lower index first. It cannot tell which end the caret is on; tests
  // that care ask caretIndex().
  std::pair<int, int> sel() const { return {f.selectionBeginIndex(), f.selectionEndIndex()}; }
};

using Sel = std::pair<int, int>;

}  // namespace

TEST(TextFieldCore, ScrollLimitsFollowLineHeights) {
  std::string text;
  // The last line gets no line feed, since a trailing one would add an empty 21st line.
  for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + (i < 20 ? "\n" : "");
  Field t(text);
  t.f.setHeight(t.lineH * 5 + 4);
  EXPECT_EQ(t.f.numLines(), 20);
  EXPECT_EQ(t.f.scrollV(), 1);
  EXPECT_EQ(t.f.bottomScrollV(), 5);
  EXPECT_EQ(t.f.maxScrollV(), 16);
  // Out of range values are clamped, not refused: 100 becomes 16, and the bottom line is then 16 +
  // 4 = 20.
  t.f.setScrollV(100);
  EXPECT_EQ(t.f.scrollV(), 16);
  EXPECT_EQ(t.f.bottomScrollV(), 20);
  EXPECT_EQ(t.host.log, std::vector<std::string>{"scroll"});
  t.f.setScrollV(16);  // unchanged: nothing reported
  EXPECT_EQ(t.host.log.size(), 1u);
  // Removing text clamps the first line; settling says so, once.
  t.f.setText("short");
  // The getter already gives the clamped line while the log has not grown: the report waits for
  // settle(). The second settle() finds nothing new, so the count stops at 2.
  EXPECT_EQ(t.f.scrollV(), 1);
  EXPECT_EQ(t.f.maxScrollV(), 1);
  EXPECT_EQ(t.host.log.size(), 1u);
  t.f.settle();
  t.f.settle();
  EXPECT_EQ(t.host.log.size(), 2u);
  // Horizontal limit without wrapping.
  t.f.setWidth(t.a * 3 + 4);
  // "short" is five characters wide and three fit, which leaves two advances to scroll, cut down
  // to a whole pixel.
  EXPECT_EQ(t.f.maxScrollH(), static_cast<int>(t.a * 2));
  t.f.setWordWrap(true);
  EXPECT_EQ(t.f.maxScrollH(), 0);
}

TEST(TextFieldCore, LineAndCharacterQueries) {
  // Seven characters in eight bytes, because the two-byte character counts once. Lines start at 0,
  // 3 and 7; the last is empty and comes from the final line feed.
  Field t("ab\ncd\xC3\xA9\n");
  EXPECT_EQ(t.f.length(), 7);
  EXPECT_EQ(t.f.numLines(), 3);
  EXPECT_EQ(t.f.getLineText(0), "ab\n");
  EXPECT_EQ(t.f.getLineText(1), "cd\xC3\xA9\n");
  EXPECT_EQ(t.f.getLineText(2), "");
  EXPECT_EQ(t.f.getLineOffset(1), 3);
  EXPECT_EQ(t.f.getLineLength(1), 4);
  // A bad line index throws, whereas a bad character index or point further down yields -1 or an
  // empty optional. Callers have to handle the two kinds differently.
  EXPECT_THROW(t.f.getLineOffset(3), std::exception);
  EXPECT_THROW(t.f.getLineText(-1), std::exception);
  // The index equal to the length is valid and belongs to the last line, because the caret can
  // stand there. One further is out of range.
  EXPECT_EQ(t.f.getLineIndexOfChar(7), 2);
  EXPECT_EQ(t.f.getLineIndexOfChar(8), -1);
  EXPECT_EQ(t.f.getParagraphIndexOfChar(5), 1);
  // The argument is a character index, not a paragraph number: character 5 lies in the paragraph
  // that starts at 3. Its length of 4 counts the line break.
  EXPECT_EQ(t.f.getFirstCharInParagraph(5), 3);
  EXPECT_EQ(t.f.getParagraphLength(4), 4);

  auto box = t.f.getCharBoundaries(4);
  ASSERT_TRUE(box);
  // Character 4 is the second one on the second line, hence one advance across and one line down
  // from the 2 pixel margin.
  EXPECT_EQ(box->x, 2 + t.a);
  EXPECT_EQ(box->y, 2 + t.lineH);
  EXPECT_EQ(box->width, t.a);
  EXPECT_EQ(box->height, t.lineH);
  // Index 7 is a caret position with no character behind it, so it has no box.
  EXPECT_FALSE(t.f.getCharBoundaries(7));
  EXPECT_TRUE(t.f.getCharBoundaries(2));  // a line break has a box too
  // Points inside each character's box give that character.
  for (int i : {0, 1, 3, 4, 5}) {
    auto b = t.f.getCharBoundaries(i);
    EXPECT_EQ(t.f.getCharIndexAtPoint(b->x + b->width / 2, b->y + b->height / 2), i) << i;
  }
  EXPECT_EQ(t.f.getCharIndexAtPoint(2 + t.a * 10, 2 + 1), -1);  // past the end of the line
  EXPECT_EQ(t.f.getLineIndexAtPoint(5, 2 + t.lineH * 1.5), 1);
  EXPECT_EQ(t.f.getLineIndexAtPoint(5, 2 + t.lineH * 5), -1);

  LineMetrics m = t.f.getLineMetrics(1);
  EXPECT_EQ(m.x, 2);
  // The width covers the three visible characters; the line break that getLineLength counted adds
  // nothing.
  EXPECT_EQ(m.width, t.a * 3);
  EXPECT_EQ(m.height, t.lineH);
  EXPECT_EQ(m.ascent + m.descent + m.leading, m.height);
  // Scrolling moves the point queries, not the character boxes.
  t.f.setHeight(t.lineH + 4);
  t.f.setScrollV(2);
  // With the second line scrolled to the top, a point in the first visible row hits character 3.
  // The box of that character still lies one line down, so a caller placing something over it must
  // subtract the scroll itself.
  EXPECT_EQ(t.f.getCharIndexAtPoint(2 + t.a / 2, 2 + t.lineH / 2), 3);
  EXPECT_EQ(t.f.getCharBoundaries(3)->y, 2 + t.lineH);
}

TEST(TextFieldCore, EditsKeepTheSelectionOnItsCharacters) {
  Field t("0123456789");
  t.f.setSelection(4, 6);
  // Two characters vanish before the selection, so 4-6 slides to 2-4. The insertion at 8 comes
  // after it and moves nothing.
  t.f.replaceText(0, 2, "");
  EXPECT_EQ(t.sel(), Sel(2, 4));
  t.f.replaceText(8, 8, "xyz");
  EXPECT_EQ(t.sel(), Sel(2, 4));
  t.f.replaceText(3, 5, "Q");  // removes the selection's end
  // The old end, 4, lay inside the replaced range 3-5 and falls back to the start of that range,
  // so the new "Q" stays outside the selection.
  EXPECT_EQ(t.sel(), Sel(2, 3));
  t.f.setSelection(1, 1);
  t.f.replaceText(1, 1, "ab");  // an insertion at the caret moves it along
  EXPECT_EQ(t.f.caretIndex(), 3);
  t.f.setSelection(9, 2);  // reversed: the caret is at the second index
  EXPECT_EQ(t.sel(), Sel(2, 9));
  EXPECT_EQ(t.f.caretIndex(), 2);
  // Both ends are clamped to the text, here 0 and 12.
  t.f.setSelection(-5, 100);
  EXPECT_EQ(t.sel(), Sel(0, t.f.length()));
  t.f.setSelection(2, 4);
  // Replaces "b3" in "2ab34Q789xyz" and leaves an empty selection after the new text, at 2 + 2 =
  // 4.
  t.f.replaceSelectedText("--");
  EXPECT_EQ(t.f.text(), "2a--4Q789xyz");
  EXPECT_EQ(t.sel(), Sel(4, 4));
  EXPECT_TRUE(t.host.log.empty());  // changes by code are not user edits
}

TEST(TextFieldCore, CaretMovesLikeADesktopField) {
  // Line starts are 0, 24 and 36, and the length is 37. Ctrl+Right from 0 stops at word ends: 5
  // after "alpha", then 16, since the underscore belongs to the word and the space before it is
  // skipped. The comma is a stop of its own, giving 17. Ctrl+Left goes back to 16 and then to 6,
  // the start of the word.
  Field t("alpha beta_gamma, delta\nsecond line\nx");
  // Vertical moves remember their column. From 6, Down gives 24 + 6 = 30, then 37 because the line
  // "x" is too short, yet Up returns to 30. Ctrl+Left to 36 resets the column to 0, so the next Up
  // lands on 24. Up on the first line goes to its start. Left without shift collapses 6-8 to 6 and
  // does not step to 5.
  struct Step {
    int key;
    bool shift, ctrl;
    Sel expect;
  } steps[] = {
      {END, false, false, {23, 23}},       {HOME, false, false, {0, 0}},
      {RIGHT, false, true, {5, 5}},        {RIGHT, false, true, {16, 16}},
      {RIGHT, false, true, {17, 17}},      {LEFT, false, true, {16, 16}},
      {LEFT, false, true, {6, 6}},         {RIGHT, true, false, {6, 7}},
      {RIGHT, true, false, {6, 8}},        {LEFT, false, false, {6, 6}},
      {DOWN, false, false, {30, 30}},      {DOWN, false, false, {37, 37}},
      {DOWN, false, false, {37, 37}},      {UP, false, false, {30, 30}},
      {UP, true, false, {6, 30}},          {HOME, true, true, {0, 30}},
      {END, false, true, {37, 37}},        {LEFT, false, true, {36, 36}},
      {UP, false, false, {24, 24}},        {RIGHT, false, false, {25, 25}},
      {UP, false, false, {1, 1}},          {UP, false, false, {0, 0}},
  };
  // The steps run on one field, each starting where the one before ended. Inserting or reordering
  // a step changes the expectations of those after it.
  for (const Step& s : steps) {
    t.key(s.key, s.shift, s.ctrl);
    EXPECT_EQ(t.sel(), s.expect) << "after key " << s.key;
  }
  // Moving reports horizontal scrolling only, never an edit.
  for (const std::string& l : t.host.log) EXPECT_EQ(l, "scroll");
}

TEST(TextFieldCore, KeyEditsReportInputAndChange) {
  Field t("abc\ndef");
  t.f.setSelection(3, 3);
  t.key(BACKSPACE);
  EXPECT_EQ(t.f.text(), "ab\ndef");
  t.key(DELETE);
  EXPECT_EQ(t.f.text(), "abdef");
  // Enter passes through beforeTextInput as a line feed, so it can be cancelled like typed text.
  // Backspace and Delete report just the change.
  t.key(ENTER);
  EXPECT_EQ(t.f.text(), "ab\ndef");
  EXPECT_EQ(t.f.caretIndex(), 3);
  t.f.textInput("X\xC3\xA9");
  // The literal is split because a hex escape takes as many hex digits as follow, and "def" would
  // be read as part of it.
  EXPECT_EQ(t.f.text(), "ab\nX\xC3\xA9" "def");
  EXPECT_EQ(t.f.caretIndex(), 5);
  EXPECT_EQ(t.host.log, (std::vector<std::string>{"change", "change", "input:\n", "change", "input:X\xC3\xA9", "change"}));
  t.host.log.clear();
  t.f.setSelection(0, 0);
  t.key(BACKSPACE);  // nothing before the caret
  t.f.setSelection(t.f.length(), t.f.length());
  t.key(DELETE);  // nothing after it
  EXPECT_TRUE(t.host.log.empty());
  // A cancelled input leaves the text alone.
  t.host.cancelInput = true;
  t.f.textInput("zz");
  EXPECT_EQ(t.f.text(), "ab\nX\xC3\xA9" "def");
  // The host was asked and refused: the attempt is logged, with no change after it.
  EXPECT_EQ(t.host.log, std::vector<std::string>{"input:zz"});
}

TEST(TextFieldCore, ClipboardShortcuts) {
  Field t("hello world");
  t.f.setSelection(0, 5);
  t.key('C', false, true);
  EXPECT_EQ(t.host.clipboard, "hello");
  t.f.setSelection(6, 11);
  // Cutting reports a change without an input, like a deletion; pasting reports both.
  t.key('X', false, true);
  EXPECT_EQ(t.f.text(), "hello ");
  EXPECT_EQ(t.host.clipboard, "world");
  t.key('A', false, true);
  EXPECT_EQ(t.sel(), Sel(0, 6));
  t.host.clipboard = "a\r\nb";
  // The carriage return and line feed pair becomes one line feed before the host sees the text, as
  // the logged "input:a\nb" shows.
  t.key('V', false, true);
  EXPECT_EQ(t.f.text(), "a\nb");
  // A single-line field drops line breaks from pasted text.
  t.f.multiline = false;
  t.key('V', false, true);
  // Just the pasted text is filtered. The line break already in the field survives multiline being
  // switched off, and "ab" lands at the caret, which the first paste left at the end.
  EXPECT_EQ(t.f.text(), "a\nbab");
  // Passwords are not copied; a field that is not an input cannot be cut into.
  t.f.setDisplayAsPassword(true);
  // Emptied first, so that a password copied by mistake would show up here.
  t.host.clipboard = "";
  t.key('A', false, true);
  t.key('C', false, true);
  EXPECT_EQ(t.host.clipboard, "");
  t.f.setDisplayAsPassword(false);
  t.f.editable = false;
  t.key('X', false, true);
  EXPECT_EQ(t.f.text(), "a\nbab");
  // Five entries: one for the cut and two for each paste. Selecting, copying and the refused cut
  // add none.
  EXPECT_EQ(t.host.log, (std::vector<std::string>{"change", "input:a\nb", "change", "input:ab", "change"}));
}

TEST(TextFieldCore, RestrictAndMaxCharsFilterTypedText) {
  // A leading ^ accepts everything but what follows it, while a later ^ takes characters out of
  // what came before: "A-Z^Q" keeps A and Z and drops Q. An escaped hyphen stands for itself
  // instead of forming a range. The last case shows that matching goes by character, not by byte.
  struct Case {
    const char* restrict;
    const char* typed;
    const char* kept;
  } cases[] = {
      {"0-9", "a1b2", "12"},
      {"A-Z^Q", "AQZq", "AZ"},
      {"^0-9", "a1b2", "ab"},
      {"\\-0-9", "-1x", "-1"},
      {"\xC3\xA9t", "t\xC3\xA9" "e", "t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    Field t("");
    t.f.setRestrict(std::string(c.restrict));
    t.f.textInput(c.typed);
    EXPECT_EQ(t.f.text(), c.kept) << c.restrict;
  }
  Field t("abc");
  t.f.maxChars = 5;
  t.f.setSelection(3, 3);
  t.f.textInput("12345");
  // Three of five places are taken, so typed text is cut to the first two characters instead of
  // being refused whole.
  EXPECT_EQ(t.f.text(), "abc12");
  t.f.setSelection(0, 2);
  t.f.textInput("xyz");  // the selection makes room for two
  EXPECT_EQ(t.f.text(), "xyc12");
  t.host.log.clear();
  // The caret has no selection to give room, so nothing is left after the cut and the host is not
  // even asked.
  t.f.textInput("q");  // full: no input at all
  EXPECT_TRUE(t.host.log.empty());
}

TEST(TextFieldCore, CaretStaysInView) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "row\n";
  Field t(text);
  t.f.setHeight(t.lineH * 4 + 4);
  t.f.setSelection(0, 0);
  for (int i = 0; i < 6; ++i) t.key(DOWN);
  EXPECT_EQ(t.f.getLineIndexOfChar(t.f.caretIndex()), 6);
  EXPECT_EQ(t.f.bottomScrollV(), 7);
  EXPECT_EQ(t.f.scrollV(), 4);
  t.key(PAGE_DOWN);
  EXPECT_EQ(t.f.getLineIndexOfChar(t.f.caretIndex()), 10);
  EXPECT_EQ(t.f.scrollV(), 8);
  t.key(HOME, false, true);
  EXPECT_EQ(t.f.scrollV(), 1);
  // Long lines scroll sideways to the caret.
  Field w(std::string(50, 'w'));
  w.f.setWidth(w.a * 10 + 4);
  w.key(END);
  EXPECT_GT(w.f.scrollH(), 0);
  EXPECT_EQ(w.f.scrollH(), w.f.maxScrollH());
}

TEST(TextFieldCore, MouseSelectsCharactersWordsAndLines) {
  Field t("one two three\nnext");
  // Aims one pixel inside the left edge of a character, so that the caret lands before it and not
  // after.
  auto at = [&](int i) {
    auto b = t.f.getCharBoundaries(i);
    return std::pair<double, double>{b->x + 1, b->y + b->height / 2};
  };
  auto [x4, y4] = at(4);
  t.f.mouseDown(x4, y4, false, 1);
  auto [x9, y9] = at(9);
  t.f.mouseMove(x9, y9);
  t.f.mouseUp();
  // The drag ends in front of character 9, which therefore stays out of the selection.
  EXPECT_EQ(t.sel(), Sel(4, 9));
  t.f.mouseDown(x4, y4, false, 2);
  EXPECT_EQ(t.sel(), Sel(4, 7));
  t.f.mouseDown(x4, y4, false, 3);
  // A third click takes the whole line with its line break: 13 characters plus one.
  EXPECT_EQ(t.sel(), Sel(0, 14));
  t.f.mouseDown(x9, y9, false, 1);
  t.f.mouseUp();
  t.f.mouseDown(x4, y4, true, 1);  // shift extends from the caret
  EXPECT_EQ(t.sel(), Sel(4, 9));
  t.f.selectable = false;
  t.f.mouseDown(x9, y9, false, 1);
  EXPECT_EQ(t.sel(), Sel(4, 9));
}

TEST(TextFieldCore, AutoSizeFitsTheTextAndKeepsItsAnchor) {
  Field t("abcd", false);
  t.f.setAutoSize(AutoSize::Right);
  EXPECT_EQ(t.f.width(), std::ceil(t.a * 4 + 4));
  EXPECT_EQ(t.f.height(), std::ceil(t.lineH + 4));
  // The field starts 100 wide, so holding the right edge means moving by the difference in width.
  // takeShiftX() hands the shift over and clears it, so the owner must apply it exactly once;
  // asking again gives 0.
  EXPECT_EQ(t.f.takeShiftX(), 100 - std::ceil(t.a * 4 + 4));
  EXPECT_EQ(t.f.takeShiftX(), 0);
  t.f.setText("abcdef");
  EXPECT_EQ(t.f.width(), std::ceil(t.a * 6 + 4));
  EXPECT_EQ(t.f.takeShiftX(), -(std::ceil(t.a * 6 + 4) - std::ceil(t.a * 4 + 4)));
  // With wrapping only the height follows.
  t.f.setAutoSize(AutoSize::Left);
  t.f.setWordWrap(true);
  t.f.setWidth(t.a * 3 + 4);
  t.f.setText("abc def ghi");
  EXPECT_EQ(t.f.width(), t.a * 3 + 4);
  // Three characters fit per line, so the three words take three lines. The width that was set is
  // kept, and left anchoring needs no shift.
  EXPECT_EQ(t.f.height(), std::ceil(t.lineH * 3 + 4));
  EXPECT_EQ(t.f.takeShiftX(), 0);
}

TEST(TextFieldCore, HtmlTextGivesFormatsAndBreaks) {
  Field t("", false);
  t.f.setHtmlText(
      "<p align='center'><b>Bold</b> &amp; <font color=\"#FF0000\" size='+4'>red</font></p><br/>"
      "<p><s><font color='#a9a9a9'>gone</font></s> &lt;b&gt; <i>it</i><u>u</u> <a href='http://x' "
      "target='_blank'>link</a> &#65;&#x42; &bogus; a<b</p>");
  // The unknown entity and the loose < stay as typed, and the <br/> between the paragraphs makes
  // the empty line at 11. "red" covers 7-10, "gone" 12-16 and "link" 25-29.
  EXPECT_EQ(t.f.text(), "Bold & red\n\ngone <b> itu link AB &bogus; a<b");
  EXPECT_EQ(t.f.getTextFormat(0, 4).bold, true);
  EXPECT_EQ(t.f.getTextFormat(4, 7).bold, false);
  EXPECT_EQ(t.f.getTextFormat(0, 1).align, "center");
  EXPECT_EQ(t.f.getTextFormat(12, 13).align, "left");
  EXPECT_EQ(t.f.getTextFormat(7, 10).color, 0xFF0000);
  // "+4" is relative to the default size: 12 + 4.
  EXPECT_EQ(t.f.getTextFormat(7, 10).size, 16);
  EXPECT_EQ(t.f.getTextFormat(12, 16).strike, true);
  EXPECT_EQ(t.f.getTextFormat(12, 16).color, 0xA9A9A9);
  EXPECT_EQ(t.f.getTextFormat(21, 23).italic, true);
  EXPECT_EQ(t.f.getTextFormat(23, 24).underline, true);
  EXPECT_EQ(t.f.getTextFormat(25, 29).url, "http://x");
  EXPECT_EQ(t.f.getTextFormat(25, 29).target, "_blank");
  // Line feeds in mark-up are line breaks; the mark-up read back gives the
  // same text and formats.
  t.f.setHtmlText("a\nb<b>c</b>");
  EXPECT_EQ(t.f.text(), "a\nbc");
  std::string html = t.f.htmlText();
  Field u("", false);
  u.f.setHtmlText(html);
  EXPECT_EQ(u.f.text(), "a\nbc");
  EXPECT_EQ(u.f.getTextFormat(3, 4).bold, true);
  EXPECT_EQ(u.f.getTextFormat(2, 3).bold, false);
  EXPECT_EQ(u.f.getTextFormat(0, 4).font, "_typewriter");
}

// Random edits, keys, formats and sizes on awkward text never break the
// field's invariants (and never crash).
TEST(TextFieldCore, SurvivesRandomUse) {
  // A fixed seed repeats the same run, so a failing step can be reached again under the debugger.
  std::mt19937 rng(11);
  const char* pieces[] = {"a", "\n", "\xFF\xFE", "\xE4\xB8\xAD", "\t", "word ", "\r\n", "\xCC\x81", "", "  ",
                          "\xF0\x9F\x98\x80", "<b>x</b>"};
  const int keys[] = {BACKSPACE, ENTER, PAGE_DOWN, 33, END, HOME, LEFT, UP, RIGHT, DOWN, DELETE, 'A', 'C', 'V', 'X'};
  Field t("start");
  t.f.setWordWrap(true);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 120);
  cairo_t* cr = cairo_create(surface);
  for (int step = 0; step < 2000; ++step) {
    int len = t.f.length();
    switch (rng() % 9) {
      case 0:
        t.f.textInput(pieces[rng() % std::size(pieces)]);
        break;
      case 1:
        t.key(keys[rng() % std::size(keys)], rng() % 2, rng() % 3 == 0);
        break;
      case 2:
        // Indices run from -1 to len + 1 and may come reversed. The cast comes before the
        // subtraction because the generator's values are unsigned, and 0 - 1 would wrap.
        t.f.replaceText(static_cast<int>(rng() % (len + 3)) - 1, static_cast<int>(rng() % (len + 3)) - 1,
                        pieces[rng() % std::size(pieces)]);
        break;
      case 3: {
        TextFormatData d;
        // Sizes include 0 and spacing goes down to -2, so that characters with little or no width
        // get laid out too.
        d.size = static_cast<double>(rng() % 40);
        d.bold = rng() % 2 == 0;
        d.align = rng() % 2 ? "center" : "justify";
        d.letterSpacing = static_cast<double>(rng() % 5) - 2;
        t.f.setTextFormat(d, static_cast<int>(rng() % (len + 2)) - 1, static_cast<int>(rng() % (len + 2)) - 1);
        break;
      }
      case 4:
        // Goes down to 0, less than the margins alone take up.
        t.f.setWidth(static_cast<double>(rng() % 120));
        t.f.setHeight(static_cast<double>(rng() % 80));
        break;
      case 5:
        t.f.mouseDown(static_cast<double>(rng() % 150) - 20, static_cast<double>(rng() % 150) - 20, rng() % 2,
                      1 + static_cast<int>(rng() % 3));
        t.f.mouseMove(static_cast<double>(rng() % 150), static_cast<double>(rng() % 150));
        t.f.mouseUp();
        break;
      case 6:
        t.f.setSelection(static_cast<int>(rng() % (len + 5)) - 2, static_cast<int>(rng() % (len + 5)) - 2);
        break;
      case 7:
        t.f.setScrollV(static_cast<int>(rng() % 50) - 5);
        t.f.wheel(static_cast<int>(rng() % 7) - 3);
        break;
      default:
        // Runs about once in 180 steps. The field's own text is read back as mark-up, so pieces
        // that look like tags or broken bytes go through the parser.
        if (rng() % 20 == 0) t.f.setHtmlText("<p align='right'>" + t.f.text() + "</p>");
        break;
    }
    // Read again, since the step may have changed the text.
    len = t.f.length();
    ASSERT_GE(t.f.selectionBeginIndex(), 0);
    ASSERT_LE(t.f.selectionEndIndex(), len);
    ASSERT_GE(t.f.scrollV(), 1);
    ASSERT_LE(t.f.scrollV(), t.f.maxScrollV());
    ASSERT_LE(t.f.maxScrollV(), t.f.numLines());
    int lines = t.f.numLines();
    ASSERT_EQ(t.f.getLineOffset(0), 0);
    int total = 0;
    for (int i = 0; i < lines; ++i) total += t.f.getLineLength(i);
    // Lines split the text without gap or overlap, line breaks included, so their lengths add up
    // to its length.
    ASSERT_EQ(total, len);
    ASSERT_EQ(t.f.getLineIndexOfChar(len), lines - 1);
    if (step % 10 == 0) {
      t.f.setFocused(rng() % 2 == 0);
      paintTextField(cr, t.f);
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Mark-up from outside may nest without end or close what was never opened:
// it still reads in one pass over the text (each chunk folded the whole
// stack of open tags before).
TEST(TextFieldCore, DeeplyNestedMarkUpReadsInOnePass) {
  std::string html;
  for (int i = 0; i < 100000; ++i) html += "<b>a";
  for (int i = 0; i < 100000; ++i) html += "</i>";
  // Closes one of the 100000 open tags, so "z" is still bold. The unmatched </i> tags must not
  // close any of them.
  html += "</b>z";
  std::vector<HtmlSpan> spans = parseHtml(html, CharFormat());
  std::string text;
  for (const HtmlSpan& s : spans) {
    text += s.text;
    EXPECT_EQ(s.format.bold, true);
  }
  EXPECT_EQ(text, std::string(100000, 'a') + "z");

  // One character from an index past the end, even the largest, is none.
  Field t("ab", false);
  TextFormatData bold;
  bold.bold = true;
  // An end of -1 asks for the single character at the start index. Adding one to the largest int
  // would overflow, so this start has to be recognised as past the end first.
  t.f.setTextFormat(bold, std::numeric_limits<int>::max(), -1);
  EXPECT_EQ(t.f.getTextFormat(std::numeric_limits<int>::max(), -1).bold, false);
  EXPECT_EQ(t.f.getTextFormat(0, 2).bold, false);
}
