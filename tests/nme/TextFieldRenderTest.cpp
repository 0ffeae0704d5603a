/*
 * Paints text fields into bitmaps and checks the pixels, either against stored pictures or against
 * a second field painted another way. Fields are placed under a sprite, which is drawn onto an
 * opaque grey bitmap without a window. Focus belongs to the stage, so the tests on caret and
 * selection attach the sprite to one and set the focus before taking each picture. The last test
 * applies the same steps to two fields and demands identical pixels after each.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "support/ImageCompare.h"

using namespace nme;
using nme::text::TextField;
using nme::text::TextFormat;

namespace {

// The bitmap is opaque and light grey, so a field without a background lets the grey through and
// one with a background stands out. Just the given object and its children are drawn, even when
// the stage holds more.
std::shared_ptr<display::BitmapData> snapshot(const std::shared_ptr<display::DisplayObject>& o, int w, int h) {
  auto b = std::make_shared<display::BitmapData>(w, h, false, 0xFFE8E8E8);
  b->draw(rt::Dynamic(o));
  return b;
}

// The field comes back without a parent; the test adds it once it is set up.
std::shared_ptr<TextField> field(double x, double y, double w, double h) {
  auto f = std::make_shared<TextField>();
  f->set_x(x);
  f->set_y(y);
  f->set_width(w);
  f->set_height(h);
  return f;
}

}  // namespace

TEST(TextFieldRender, StaticFields) {
  auto root = std::make_shared<display::Sprite>();
  // Mark-up with paragraphs, styles, colours and sizes, wrapped in a box.
  auto a = field(8, 8, 300, 96);
  a->set_wordWrap(true);
  a->set_multiline(true);
  a->set_border(true);
  a->set_background(true);
  // Includes entities, a relative size, accented letters and a stray byte that is not valid UTF-8,
  // so the picture also pins down how such a byte is drawn.
  a->set_htmlText(
      "<p align='center'><b>Bold title</b> &amp; <font color='#CC0000' size='+6'>large red</font></p>"
      "<p>Plain <i>italic</i>, <u>underlined</u> and <s>struck</s> words wrap at the field's width "
      "without cutting one. \xC3\xA9t\xC3\xA9 \xFF</p><p align='right'><font face='_serif'>serif, right</font></p>");
  root->addChild(a);
  // Auto-sized labels in the three device fonts.
  double y = 112;
  for (const char* face : {"_sans", "_serif", "_typewriter"}) {
    // The 10 by 10 size is a placeholder that auto-sizing replaces when the text arrives. Hence
    // the height is read for the next label's position after set_text, not before.
    auto l = field(8, y, 10, 10);
    l->set_defaultTextFormat(std::make_shared<TextFormat>(std::string(face), 14.0, 0x203060));
    l->set_autoSize(text::TextFieldAutoSize::LEFT);
    l->set_text(std::string(face) + ": The quick brown fox 0123");
    root->addChild(l);
    y += l->get_height() + 2;
  }
  // Right-aligned autosize keeps its right edge; a transparent field over a
  // coloured background.
  auto r = field(300, 112, 10, 10);
  // Set before the text, while the right edge is still at 300 + 10 = 310. The label then grows to
  // the left and stays inside the 320 wide picture.
  r->set_autoSize(text::TextFieldAutoSize::RIGHT);
  r->set_background(true);
  r->set_backgroundColor(0xFFFFAA);
  r->set_text("right edge");
  root->addChild(r);
  EXPECT_TRUE(qntest::matchesFixture(*snapshot(root, 320, 190), "nme/text/static.png"));
}

TEST(TextFieldRender, InputFieldWithFormatsSelectionAndScroll) {
  auto stage = std::make_shared<display::Stage>(320, 200);
  auto root = std::make_shared<display::Sprite>();
  stage->addChild(root);
  // An editor-like field: monospaced, per-range colours, scrolled down.
  auto e = field(8, 8, 300, 110);
  e->set_defaultTextFormat(std::make_shared<TextFormat>(std::string("_typewriter"), 13.0, 0x000000));
  e->set_type(text::TextFieldType::INPUT);
  e->set_multiline(true);
  e->set_wordWrap(true);
  e->set_border(true);
  e->set_background(true);
  e->set_text(
      "-- first line\nlocal t = {}\nfor i = 1, 10 do\n\tt[i] = \"item \" .. i -- a comment long enough to wrap\nend\n"
      "return t\n");
  // Values left as nullopt are not applied, so a marked range keeps the field's font and size and
  // takes just the colour, here with bold.
  auto keyword = std::make_shared<TextFormat>(std::nullopt, std::nullopt, 0x000080, true);
  auto str = std::make_shared<TextFormat>(std::nullopt, std::nullopt, 0x008000);
  auto comment = std::make_shared<TextFormat>(std::nullopt, std::nullopt, 0x7F7F7F);
  const std::string& s = e->get_text();
  // The search gives byte offsets while setTextFormat counts characters. The two agree here
  // because the text is plain ASCII. It marks the first match, so each word must not occur earlier
  // inside another.
  auto mark = [&](const std::string& word, const std::shared_ptr<TextFormat>& f, std::size_t from = 0) {
    std::size_t at = s.find(word, from);
    e->setTextFormat(f, static_cast<int>(at), static_cast<int>(at + word.size()));
  };
  mark("-- first line", comment);
  mark("local", keyword);
  mark("for", keyword);
  mark(" do", keyword);
  mark("\"item \"", str);
  mark("-- a comment long enough to wrap", comment);
  mark("end", keyword);
  mark("return", keyword);
  // Moves the first line out of view, so the picture covers colours and selection at a scrolled
  // position.
  e->set_scrollV(2);
  root->addChild(e);
  stage->set_focus(e);
  // Lines start at 0, 14, 27 and 44. The selection thus begins right after the bold "for", crosses
  // " do" and the line break, and ends behind the tab that opens the next line.
  e->setSelection(30, 45);
  // A second input: focused fields show a caret, passwords show stars.
  auto p = field(8, 126, 140, 24);
  p->set_type(text::TextFieldType::INPUT);
  p->set_displayAsPassword(true);
  p->set_border(true);
  p->set_text("secret");
  root->addChild(p);
  auto c = field(156, 126, 150, 24);
  c->set_type(text::TextFieldType::INPUT);
  c->set_border(true);
  c->set_borderColor(0x3366CC);
  c->set_text("caret here");
  root->addChild(c);
  EXPECT_TRUE(qntest::matchesFixture(*snapshot(root, 320, 160), "nme/text/input_selection.png"));
  // The same tree is painted again with the focus moved, so the second picture also shows how the
  // first field looks once it has lost it.
  stage->set_focus(c);
  c->setSelection(5, 5);
  EXPECT_TRUE(qntest::matchesFixture(*snapshot(root, 320, 160), "nme/text/input_caret.png"));
}

// A field with a background keeps the picture of its text between paints
// and draws again only the lines that changed. After every kind of change
// it must look exactly like the same field painted straight over a box of
// its background colour.
TEST(TextFieldRender, AFieldWithABackgroundLooksPaintedAfreshAfterEveryChange) {
  constexpr std::uint32_t PAPER = 0xFFFFF0;
  auto stage = std::make_shared<display::Stage>(320, 200);
  // Builds one of two fields that differ in their background flag alone. Both have the same place,
  // text and formats, so any differing pixel comes from the way they are painted.
  auto make = [&](bool background) {
    auto root = std::make_shared<display::Sprite>();
    auto f = field(6, 5, 240, 120);
    f->set_background(background);
    f->set_backgroundColor(PAPER);
    f->set_border(true);
    f->set_type(text::TextFieldType::INPUT);
    f->set_multiline(true);
    f->set_wordWrap(true);
    std::string s;
    for (int i = 0; i < 30; ++i) s += "line " + std::to_string(i) + " local x = \"gjpqy\" -- note\n";
    f->set_text(s);
    auto keyword = std::make_shared<TextFormat>(std::nullopt, std::nullopt, 0x000080, true);
    // Marks the word in each of the 30 lines. Bold can change the width of the word, so the lines
    // mix formats in layout as well as in colour.
    for (std::size_t at = s.find("local"); at != std::string::npos; at = s.find("local", at + 1))
      f->setTextFormat(keyword, int(at), int(at + 5));
    root->addChild(f);
    // Both sprites sit on the stage at the same spot because a field must be there to take the
    // focus. They do not disturb each other, as each is drawn alone.
    stage->addChild(root);
    return std::make_pair(root, f);
  };
  auto [keptRoot, kept] = make(true);
  auto [plainRoot, plain] = make(false);
  auto red = std::make_shared<TextFormat>();
  red->color = 0xFF0000;
  red->underline = true;
  // The steps build on each other: the field is not reset between them, and line offsets are
  // looked up when a step runs. The empty first step compares the initial paint.
  const std::vector<std::pair<std::string, std::function<void(TextField&)>>> steps = {
      {"first paint", [](TextField&) {}},
      {"a character typed", [](TextField& f) { f.replaceText(80, 80, "W"); }},
      {"the caret moved", [](TextField& f) { f.setSelection(120, 120); }},
      {"a line deleted", [](TextField& f) { f.replaceText(f.getLineOffset(2), f.getLineOffset(3), ""); }},
      {"a line break typed", [](TextField& f) { f.replaceText(100, 100, "\n"); }},
      {"scrolled", [](TextField& f) { f.set_scrollV(4); }},
      {"a selection", [](TextField& f) { f.setSelection(f.getLineOffset(5) + 3, f.getLineOffset(7) + 9); }},
      {"a marker's format", [&](TextField& f) { f.setTextFormat(red, f.getLineOffset(6), f.getLineOffset(6) + 4); }},
      {"the selection gone", [](TextField& f) { f.setSelection(0, 0); }},
      {"narrower and lower", [](TextField& f) {
         // Both dimensions shrink, so the lines wrap anew and fewer of them fit.
         f.set_width(203);
         f.set_height(97);
       }},
      {"the text cut short", [](TextField& f) { f.replaceText(f.getLineOffset(6), f.get_length(), ""); }},
      {"no wrapping, scrolled sideways", [](TextField& f) {
         // Wrapping goes off first and the 60 characters lengthen a line, which gives the sideways
         // scroll room to reach 40.
         f.set_wordWrap(false);
         f.replaceText(10, 10, std::string(60, 'm'));
         f.set_scrollH(40);
       }},
  };
  for (const auto& [what, step] : steps) {
    step(*kept);
    step(*plain);
    // The box is drawn anew each round because a step may have resized the field. A sprite's own
    // graphics lie beneath its children, so the box takes the place of the background.
    auto& paper = *plainRoot->get_graphics();
    paper.clear();
    paper.beginFill(PAPER, 1.0);
    paper.drawRect(6, 5, plain->get_width(), plain->get_height());
    paper.endFill();
    // Each field holds the focus for its own picture; otherwise the caret would show in one and
    // not in the other.
    stage->set_focus(kept);
    auto a = snapshot(keptRoot, 260, 140);
    stage->set_focus(plain);
    auto b = snapshot(plainRoot, 260, 140);
    // Tolerance 0: a single differing pixel fails the step, and the message names which one.
    qntest::ImageDiff d = qntest::compareImages(*a, *b, 0);
    EXPECT_TRUE(d.sameSize && d.pixelsOver == 0) << what << ": " << d.describe();
  }
}
