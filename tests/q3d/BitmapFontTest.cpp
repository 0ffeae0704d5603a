// Bitmap-font text: the glyph table read from a descriptor, the layout in a
// box (breaking, kerning, shrinking, alignment, UTF-8 code points), the
// quads it becomes, the pools that make relayouts allocation-free, the
// built-in font, and the text field mesh over all of it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneFrame.h"
#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/textfield/BitmapChar.h"
#include "q3d/textfield/BitmapFont.h"
#include "q3d/textfield/CharLocation.h"
#include "q3d/textfield/MiniBitmapFont.h"
#include "q3d/textfield/TextField.h"
#include "q3d/textfield/VAlign.h"
#include "q3d/textures/BitmapTexture.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Trace.h"
#include "rt/Xml.h"

namespace {

using q3d::textfield::BitmapChar;
using q3d::textfield::BitmapFont;
using q3d::textfield::CharLocation;
using q3d::textfield::CharLocationList;
using q3d::textfield::HAlign;
using q3d::textfield::MiniBitmapFont;
using q3d::textfield::TextField;
using q3d::textfield::VAlign;

// A font of size and line height 10 over a 64 x 64 texture: capitals 8 x 10
// advancing 10 ('W' 40 wide, 'N' 2 wide), a space and a tab of no size
// advancing 5, the euro sign and e acute; B after A is kerned by -2.
const char* FONT_XML =
    "<font><info face=\"test\" size=\"10\"/><common lineHeight=\"10\" base=\"8\"/><chars>"
    "<char id=\"65\" x=\"0\" y=\"0\" width=\"8\" height=\"10\" xoffset=\"0\" yoffset=\"0\" xadvance=\"10\"/>"
    "<char id=\"66\" x=\"10\" y=\"0\" width=\"8\" height=\"10\" xoffset=\"0\" yoffset=\"0\" xadvance=\"10\"/>"
    "<char id=\"0x57\" x=\"0\" y=\"20\" width=\"40\" height=\"10\" xoffset=\"0\" yoffset=\"0\" xadvance=\"42\"/>"
    "<char id=\"78\" x=\"20\" y=\"0\" width=\"2\" height=\"10\" xoffset=\"0\" yoffset=\"0\" xadvance=\"10\"/>"
    "<char id=\"32\" x=\"0\" y=\"0\" width=\"0\" height=\"0\" xoffset=\"0\" yoffset=\"0\" xadvance=\"5\"/>"
    "<char id=\"9\" x=\"0\" y=\"0\" width=\"0\" height=\"0\" xoffset=\"0\" yoffset=\"0\" xadvance=\"5\"/>"
    "<char id=\"8364\" x=\"30\" y=\"0\" width=\"8\" height=\"10\" xoffset=\"1\" yoffset=\"2\" xadvance=\"10\"/>"
    "<char id=\"233\" x=\"40\" y=\"0\" width=\"8\" height=\"10\" xoffset=\"0\" yoffset=\"0\" xadvance=\"10\"/>"
    "</chars><kernings><kerning first=\"65\" second=\"66\" amount=\"-2\"/>"
    "<kerning first=\"65\" second=\"90\" amount=\"-3\"/></kernings></font>";

// The texture's size matters though its pixels do not: texture coordinates are glyph pixels
// divided by 64, so a width of 8 becomes 8/64.
std::shared_ptr<q3d::materials::TextureMaterial> material() {
  auto bitmap = std::make_shared<nme::display::BitmapData>(64, 64, true, 0);
  return std::make_shared<q3d::materials::TextureMaterial>(std::make_shared<q3d::textures::BitmapTexture>(bitmap));
}

// Parses the descriptor anew each time, so a test may change its font without touching another's.
std::shared_ptr<BitmapFont> testFont() { return std::make_shared<BitmapFont>(material(), rt::Xml::parse(FONT_XML)); }

// A glyph's code and place as plain values, for comparing a whole layout at once.
struct Placed {
  int id;
  double x, y;
  // Places are compared exactly, without tolerance, so the wanted numbers must be the very values
  // the layout computes.
  bool operator==(const Placed& o) const { return id == o.id && x == o.x && y == o.y; }
};

// gtest uses this to print a layout that differs from the wanted one.
std::ostream& operator<<(std::ostream& os, const Placed& p) { return os << p.id << "@(" << p.x << "," << p.y << ")"; }

// Copies the values out of the pooled locations, so the result stays valid after rechargePool has
// cleared and reclaimed them.
std::vector<Placed> placed(const CharLocationList& list) {
  std::vector<Placed> out;
  for (const auto& l : *list) out.push_back({l->char_->get_charID(), l->x, l->y});
  return out;
}

// arrangeChars lends its list and locations from static pools and leaves their return to the
// caller. The fixture returns what a test still holds, so loans do not pass from one test to the
// next.
class BitmapFontLayout : public ::testing::Test {
 protected:
  void TearDown() override {
    CharLocation::rechargePool();
    // A handler set by a test captures that test's local variables, so it must not remain in place
    // once the test is over.
    rt::setTraceHandler(nullptr);
  }
  // gtest builds a new fixture for each test, so offsets set on this font do not carry over.
  std::shared_ptr<BitmapFont> font = testFont();
};

TEST(BitmapChar, KerningIsKeptPerPrecedingCode) {
  // The numbers read back here differ from one another, so arguments stored in the wrong place
  // would show.
  BitmapChar glyph(32, 6, 56, 0, 0, 0, 127, 3);
  EXPECT_EQ(glyph.get_x(), 6);
  EXPECT_EQ(glyph.get_y(), 56);
  EXPECT_EQ(glyph.get_yOffset(), 127);
  EXPECT_EQ(glyph.get_xAdvance(), 3);
  EXPECT_EQ(glyph.getKerning(65), 0);
  glyph.addKerning(65, -1);
  // A second amount for the same preceding code replaces the first: the result is 2, not the sum
  // 1.
  glyph.addKerning(65, 2);
  EXPECT_EQ(glyph.getKerning(65), 2);
  EXPECT_EQ(glyph.getKerning(66), 0);
}

TEST(Alignments, NamesAreExactAndTheClassesAreNotMade) {
  for (const char* valid : {"top", "center", "bottom"}) EXPECT_TRUE(VAlign::isValid(std::string(valid))) << valid;
  for (const char* valid : {"left", "center", "right"}) EXPECT_TRUE(HAlign::isValid(std::string(valid))) << valid;
  // "left" is a valid horizontal name but not a vertical one, so each class has to know only its
  // own.
  for (const char* invalid : {"Top", "middle", "", "left"}) EXPECT_FALSE(VAlign::isValid(std::string(invalid))) << invalid;
  for (const char* invalid : {"Left", "top", ""}) EXPECT_FALSE(HAlign::isValid(std::string(invalid))) << invalid;
  EXPECT_FALSE(VAlign::isValid(std::nullopt));
  EXPECT_FALSE(HAlign::isValid(std::nullopt));
  // Creation is tried through the runtime class registry, where a script would reach it, and has
  // to fail there as well.
  EXPECT_THROW(rt::ClassInfo::byName("q3d.textfield.VAlign")->createInstance({}), rt::Error);
  EXPECT_THROW(rt::ClassInfo::byName("q3d.textfield.HAlign")->createInstance({}), rt::Error);
}

TEST(CharLocationPools, HandOutAgainInTheOrderLentAndClearOnReturn) {
  // The pools are static, so loans left from earlier are returned before the order is examined.
  CharLocation::rechargePool();
  auto glyph = std::make_shared<BitmapChar>(65);
  auto a = CharLocation::instanceFromPool(glyph), b = CharLocation::instanceFromPool(glyph),
       c = CharLocation::instanceFromPool(glyph);
  a->x = 1;
  b->y = 2;
  auto list = CharLocation::vectorFromPool();
  list->push_back(a);
  // Returning takes the glyph from each location and empties each vector, so a pooled object keeps
  // no glyph alive.
  CharLocation::rechargePool();
  EXPECT_EQ(a->getChar(), nullptr);
  EXPECT_TRUE(list->empty());
  auto other = std::make_shared<BitmapChar>(66);
  // After a return the same objects come out in the order a, b, c, so repeating a layout meets the
  // same location at the same step.
  EXPECT_EQ(CharLocation::instanceFromPool(other), a);
  EXPECT_EQ(CharLocation::instanceFromPool(other), b);
  EXPECT_EQ(CharLocation::instanceFromPool(other), c);
  EXPECT_EQ(a->getChar(), other);
  EXPECT_EQ(a->x, 1);  // the caller sets the place anew
  EXPECT_EQ(b->y, 2);
  list->push_back(a);  // a vector returned full is emptied again when lent
  CharLocation::rechargePool();
  // The back of the pool is the vector lent next. It is filled after the return has done its
  // clearing, so only the lending itself can empty it.
  CharLocation::sVectorPool.back()->push_back(a);
  EXPECT_EQ(CharLocation::vectorFromPool(), list);
  EXPECT_TRUE(list->empty());
  CharLocation::rechargePool();
  const auto free = CharLocation::sInstancePool.size();
  // With nothing on loan a second return must add nothing, or one location would be in the pool
  // twice and later be lent to two users.
  CharLocation::rechargePool();
  EXPECT_EQ(CharLocation::sInstancePool.size(), free);
}

TEST(BitmapFontDescriptor, ReadsGlyphsMetricsAndKerning) {
  auto font = testFont();
  EXPECT_EQ(font->get_name(), std::optional<std::string>("test"));
  EXPECT_EQ(font->get_size(), 10);
  EXPECT_EQ(font->get_lineHeight(), 10);
  EXPECT_EQ(font->get_baseline(), 8);
  // The codes come sorted, not in the descriptor's order, where 87 stands before 78 and 9 comes
  // after 32.
  EXPECT_EQ(font->getCharIDs({1}), (std::vector<int>{1, 9, 32, 65, 66, 78, 87, 233, 8364}));
  EXPECT_EQ(font->getChar(87)->get_width(), 40);  // a hexadecimal id
  // A pair is stored on its second glyph under the code of the first, so the layout can ask the
  // current glyph about the one before it.
  EXPECT_EQ(font->getChar(66)->getKerning(65), -2);
  EXPECT_EQ(font->getChar(90), nullptr);  // the pair for a glyph not there is dropped
  // The "font" element itself names no child "font": nothing is read.
  auto bare = std::make_shared<BitmapFont>(material(), rt::Xml::parse(FONT_XML)->firstElement());
  EXPECT_TRUE(bare->getCharIDs().empty());
  EXPECT_EQ(bare->get_name(), std::optional<std::string>("unknown"));
  // Missing numbers: 0 for an id, NaN for a metric.
  auto sparse = std::make_shared<BitmapFont>(material(), rt::Xml::parse("<font><chars><char x=\"q\"/></chars></font>"));
  // The element has no id, so the glyph is filed under 0; "q" is no number, so its x is NaN.
  ASSERT_NE(sparse->getChar(0), nullptr);
  EXPECT_TRUE(std::isnan(sparse->getChar(0)->get_x()));
  // One of material and descriptor: the descriptor is required.
  EXPECT_THROW(BitmapFont(material(), nullptr), rt::Error);
  EXPECT_THROW(font->parseFontXml(nullptr), rt::Error);
}

TEST_F(BitmapFontLayout, BreaksFitsAndAlignsLines) {
  struct Case {
    const char* name;
    // Lines are 10 high at the native size and must fit whole. In a height of 15 the second would
    // end at 20 and is cut; in a height of 9 even the first has no room.
    double width, height;
    std::string text;
    // A negative size is a multiple of the native one, so -1 means 10 and -2 means 20; a positive
    // size is used as given.
    double fontSize;
    // Alignment measures a line to the end of its last advance, not to the glyph's edge. "A" takes
    // 10 of 35, so it starts at 25 on the right and at 12 in the centre, cut from 12.5. "AAAN"
    // takes 40, and half of -5 is cut from -2.5 to -2.
    const char* hAlign;
    const char* vAlign;
    bool autoScale, kerning;
    std::vector<Placed> want;
  };
  // A glyph crosses the edge by its width, not its advance. In "AB AB" the second B would span 35
  // to 43 in a box of 35, so its word moves down; in "ABAB" it would span 30 to 38 and moves
  // alone. The shrinking case needs 43 units on one line: size 9 gives 38.7, size 8 gives 34.4 and
  // fits, and every place is then multiplied by 0.8.
  const std::vector<Case> cases = {
      {"a word crossing the edge moves whole, its space dropped", 35, 100, "AB AB", -1, "left", "top", false, false,
       {{65, 0, 0}, {66, 10, 0}, {65, 0, 10}, {66, 10, 10}}},
      {"a word without space breaks at the crossing glyph", 35, 100, "ABAB", -1, "left", "top", false, false,
       {{65, 0, 0}, {66, 10, 0}, {65, 20, 0}, {66, 0, 10}}},
      {"CR LF breaks twice", 35, 100, "A\r\nB", -1, "left", "top", false, false, {{65, 0, 0}, {66, 0, 20}}},
      {"a glyph wider than the box ends the layout", 35, 100, "AWA", -1, "left", "top", false, false, {{65, 0, 0}}},
      {"lines below the box are cut", 35, 15, "AB AB", -1, "left", "top", false, false, {{65, 0, 0}, {66, 10, 0}}},
      {"a box lower than a line places nothing", 100, 9, "AB", -1, "left", "top", false, false, {}},
      {"shrinking until one line fits", 35, 10, "AB AB", 10, "left", "top", true, false,
       {{65, 0, 0}, {66, 8, 0}, {65, 20, 0}, {66, 28, 0}}},
      {"kerning moves the pair", 100, 100, "AB", -1, "left", "top", false, true, {{65, 0, 0}, {66, 8, 0}}},
      {"twice the native size", 100, 100, "AB", -2, "left", "top", false, false, {{65, 0, 0}, {66, 20, 0}}},
      {"centred, truncated toward zero", 35, 100, "A", -1, "center", "center", false, false, {{65, 12, 45}}},
      {"a negative free width centres toward zero", 35, 100, "AAAN", -1, "center", "top", false, false,
       {{65, -2, 0}, {65, 8, 0}, {65, 18, 0}, {78, 28, 0}}},
      {"right and bottom: the advance of the last glyph counts", 35, 100, "A", -1, "right", "bottom", false, false,
       {{65, 25, 90}}},
      {"UTF-8 text is looked up by code point", 100, 100, "\xE2\x82\xAC\xC3\xA9", -1, "left", "top", false, false,
       {{8364, 1, 2}, {233, 10, 0}}},
      {"a byte that starts no character stands for itself", 100, 100, "A\xE9", -1, "left", "top", false, false,
       {{65, 0, 0}, {233, 10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placed(font->arrangeChars(c.width, c.height, c.text, c.fontSize, c.hAlign, c.vAlign, c.autoScale, c.kerning)),
              c.want);
    // Each case hands its loans back, after placed() has copied them.
    CharLocation::rechargePool();
  }
}

TEST_F(BitmapFontLayout, ShrinkingScalesThePlacesAndOffsetsComeFirst) {
  auto list = font->arrangeChars(35, 10, "AB AB", 10, "left", "top", true, false);
  ASSERT_EQ(list->size(), 4u);
  EXPECT_DOUBLE_EQ(list->at(0)->scale, 0.8);
  // This also empties the list above, so its scale has to be read first.
  CharLocation::rechargePool();
  font->set_offsetX(5);
  font->set_offsetY(-1);
  // The offset is added in font units and then scaled: at twice the native size, 5 becomes 10 and
  // -1 becomes -2.
  EXPECT_EQ(placed(font->arrangeChars(100, 100, "A", -2, "left", "top", false, false)), (std::vector<Placed>{{65, 10, -2}}));
}

TEST_F(BitmapFontLayout, ShrinkingFromAHugeSizeEndsAtTheLargestFitAndGivesBackItsPasses) {
  // The descriptor's size is the native size of -1: each size must end,
  // without one pass per unit of size.
  for (const char* size : {"1e5", "1e7", "1e300"}) {
    std::string xml = FONT_XML;
    // The 9 characters replaced are the whole size attribute of the info element. Line height and
    // glyphs stay as they were, so only the starting size grows.
    xml.replace(xml.find("size=\"10\""), 9, std::string("size=\"") + size + "\"");
    auto huge = std::make_shared<BitmapFont>(material(), rt::Xml::parse(xml));
    auto list = huge->arrangeChars(35, 10, "AB AB", -1, "left", "top", true, false);
    ASSERT_EQ(list->size(), 4u) << size;
    // One line 43 font units long in a box 35 wide: the largest scale that
    // fits is 35 / 43, reached to within a unit of size.
    const double scale = list->at(0)->scale;
    // The tiny factor allows for rounding when the scale is multiplied back.
    EXPECT_LE(scale * 43, 35.0 * (1 + 1e-12)) << size;
    // At a native size of 1e5 one unit of size changes the scale by 1e-5, about 1.2e-5 of 35/43,
    // which lies inside the 2e-5 allowed. For the larger sizes a unit is smaller still.
    EXPECT_NEAR(scale, 35.0 / 43, 35.0 / 43 * 2e-5) << size;
    // The last B begins 35 units along the line: 10 for A, 10 for B, 5 for the space and 10 for
    // the second A.
    EXPECT_EQ(list->at(3)->x, scale * 35) << size;
    // Four glyphs are placed. If the tried sizes kept their locations, the loans would grow with
    // every pass.
    EXPECT_LT(CharLocation::sInstanceLoan.size(), 20u) << size;
    CharLocation::rechargePool();
  }
  // The same search as one unit at a time, from a size it can walk.
  for (double start : {10.0, 23.0, 57.5}) {
    // A size fits when all four glyphs are placed and the scale is still that of the size asked
    // for, meaning no shrinking took place.
    auto fitsAt = [&](double size) {
      auto at = font->arrangeChars(35, 10, "AB AB", size, "left", "top", true, false);
      const bool fits = at->size() == 4 && at->at(0)->scale == size / 10;
      CharLocation::rechargePool();
      return fits;
    };
    // Steps of one from 10 and from 23 stop at 8, but from 57.5 they pass 8.5, which needs 36.55,
    // and stop at 7.5. The faster search must keep the fraction of the starting size to agree.
    double walked = start;
    while (walked > 3 && !fitsAt(walked)) walked -= 1;
    auto list = font->arrangeChars(35, 10, "AB AB", start, "left", "top", true, false);
    ASSERT_FALSE(list->empty()) << start;
    EXPECT_DOUBLE_EQ(list->at(0)->scale, walked / 10) << start;
    CharLocation::rechargePool();
  }
}

TEST_F(BitmapFontLayout, MissingCharactersAreReportedAndTakeNoRoom) {
  std::vector<std::string> traces;
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos&) { traces.push_back(v.toString()); });
  // Z has no glyph, so it takes no room. The line break has none either, yet it must not be
  // reported: just one trace is expected.
  EXPECT_EQ(placed(font->arrangeChars(100, 100, "AZ\nA", -1, "left", "top", false, false)),
            (std::vector<Placed>{{65, 0, 0}, {65, 0, 10}}));
  EXPECT_EQ(traces, (std::vector<std::string>{"[BitmapFont] Missing character: 90"}));
  // Line breaks count as present although the font has no glyph for them.
  EXPECT_TRUE(font->hasChars(std::string("A B\t\r\n")));
  // A null text needs no glyph, so nothing is missing from it.
  EXPECT_TRUE(font->hasChars(std::nullopt));
  EXPECT_TRUE(font->hasChars(std::string("\xE2\x82\xAC")));
  EXPECT_FALSE(font->hasChars(std::string("AZ")));
  EXPECT_TRUE(font->arrangeChars(100, 100, "")->empty());
}

TEST_F(BitmapFontLayout, FillsOneQuadPerVisibleGlyphAndReturnsTheLoans) {
  // Both arrays start with leftovers of odd lengths; the exact sizes checked below show that they
  // are replaced, not appended to.
  auto vertices = std::make_shared<std::vector<double>>(7, 1.0);
  auto indices = std::make_shared<std::vector<std::uint32_t>>(5, 1);
  font->fillBatched(vertices, indices, 100, 100, "A B", -1, "left", "top", false, false);
  // The space has no size: two quads.
  ASSERT_EQ(indices->size(), 12u);
  // Each quad is two triangles over four corners, so the second quad repeats the pattern 0, 1, 2,
  // 0, 2, 3 raised by 4.
  EXPECT_EQ(std::vector<std::uint32_t>(indices->begin() + 6, indices->end()), (std::vector<std::uint32_t>{4, 5, 6, 4, 6, 7}));
  // Two quads of four corners with 13 numbers each make 104.
  ASSERT_EQ(vertices->size(), 104u);
  // A is 8 by 10 pixels at the texture's origin, so its far edges lie at 8/64 and 10/64.
  const double vB = 10.0 / 64, uR = 8.0 / 64;
  const std::vector<double> first(vertices->begin(), vertices->begin() + 52);
  // A corner begins with x, y and z, and holds u and v at positions 9 and 10 counted from 0. The y
  // is 0 throughout: text lies flat, with the layout's height running along z. The corners go
  // round the glyph, from (0, 10) by (0, 0) and (8, 0) to (8, 10).
  EXPECT_EQ(first, (std::vector<double>{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, vB, 0, 0,  //
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    //
                                        8, 0, 0, 0, 0, 0, 0, 0, 0, uR, 0, 0, 0,   //
                                        8, 0, 10, 0, 0, 0, 0, 0, 0, uR, vB, 0, 0}));
  EXPECT_EQ((*vertices)[52], 15);  // B after the space's advance
  // Unlike arrangeChars, fillBatched hands its loans back itself once the numbers are written.
  EXPECT_TRUE(CharLocation::sInstanceLoan.empty());
  EXPECT_TRUE(CharLocation::sVectorLoan.empty());
  // A warm relayout takes every location and line from the pools.
  const auto free = CharLocation::sInstancePool.size(), lines = CharLocation::sVectorPool.size();
  font->fillBatched(vertices, indices, 100, 100, "A B", -1, "left", "top", false, false);
  EXPECT_EQ(CharLocation::sInstancePool.size(), free);
  EXPECT_EQ(CharLocation::sVectorPool.size(), lines);
  // An empty text still has to clear the arrays, or the quads of the text before would remain.
  font->fillBatched(vertices, indices, 100, 100, "", -1);
  EXPECT_TRUE(vertices->empty());
  EXPECT_TRUE(indices->empty());
  // No texture: the failure still hands the loans back.
  auto bare = std::make_shared<BitmapFont>(std::make_shared<q3d::materials::TextureMaterial>(), rt::Xml::parse(FONT_XML));
  EXPECT_THROW(bare->fillBatched(vertices, indices, 100, 100, "A"), rt::Error);
  EXPECT_TRUE(CharLocation::sInstanceLoan.empty());
}

TEST(MiniBitmapFont, SheetAndDescriptorAgree) {
  auto sheet = MiniBitmapFont::getBitmapData();
  ASSERT_EQ(sheet->get_width(), 128);
  ASSERT_EQ(sheet->get_height(), 64);
  const auto& xml = MiniBitmapFont::get_xml();
  // The descriptor is parsed once and shared by all callers, unlike the texture checked at the
  // end, which is new at each call.
  EXPECT_EQ(xml, MiniBitmapFont::get_xml());
  BitmapFont font;  // the built-in font
  EXPECT_EQ(font.get_name(), std::optional<std::string>("mini"));
  EXPECT_EQ(font.get_size(), 8);
  EXPECT_EQ(font.get_lineHeight(), 8);
  EXPECT_EQ(font.get_baseline(), 7);
  const auto ids = font.getCharIDs();
  EXPECT_EQ(ids.size(), 191u);
  // The codes are sorted, so the last is the largest: the euro sign.
  EXPECT_EQ(ids.back(), 8364);
  // A space has an advance but no area, so it moves the next glyph without making a quad.
  EXPECT_EQ(font.getChar(32)->get_width(), 0);
  EXPECT_EQ(font.getChar(32)->get_xAdvance(), 3);
  // Every pixel outside the glyph cells is clear; every cell shows ink.
  std::vector<std::vector<bool>> inCell(128, std::vector<bool>(64, false));
  // Marks every pixel that belongs to a glyph's cell; what stays unmarked is tested for stray ink
  // afterwards.
  for (int id : ids) {
    const auto& g = *font.getChar(id);
    bool ink = false;
    for (int x = int(g.get_x()); x < g.get_x() + g.get_width(); ++x)
      for (int y = int(g.get_y()); y < g.get_y() + g.get_height(); ++y) {
        // A cell reaching past the sheet has to end the test here, before the pixel is used as an
        // index into inCell.
        ASSERT_TRUE(x < 128 && y < 64) << id;
        EXPECT_FALSE(inCell[x][y]) << "cells overlap at glyph " << id;
        inCell[x][y] = true;
        ink = ink || sheet->getPixel32(x, y) != 0;
      }
    // Glyphs of no width, such as the space, own no pixels and cannot show ink.
    if (g.get_width() > 0) {
      EXPECT_TRUE(ink) << id;
    }
  }
  for (int x = 0; x < 128; ++x)
    for (int y = 0; y < 64; ++y)
      if (!inCell[x][y]) {
        ASSERT_EQ(sheet->getPixel32(x, y), 0u) << x << "," << y;
      }
  // Each caller gets a texture object of its own.
  EXPECT_NE(MiniBitmapFont::get_texture(), MiniBitmapFont::get_texture());
}

class TextFieldTest : public ::testing::Test {
 protected:
  // Fields share this font but copy what they colour, as the tests below check.
  std::shared_ptr<BitmapFont> font = testFont();
};

TEST_F(TextFieldTest, DefaultsColourAndOneGlyph) {
  auto field = std::make_shared<TextField>(100, 100, "A", font);
  EXPECT_EQ(field->mFontSize, 12);
  EXPECT_EQ(field->mColor, 0);
  EXPECT_EQ(field->mHAlign, "left");
  EXPECT_EQ(field->mVAlign, "top");
  EXPECT_FALSE(field->get_bold());
  EXPECT_TRUE(field->get_kerning());
  EXPECT_FALSE(field->get_autoScale());
  EXPECT_EQ(field->get_letterSpacing(), 0);
  const auto& ct = *field->textureMaterial->get_colorTransform();
  // Colour 0 is black, expressed by multiplying the glyph's channels by zero.
  EXPECT_EQ(ct.redMultiplier, 0);
  EXPECT_TRUE(field->textureMaterial->get_alphaBlending());
  EXPECT_EQ(field->vertexData->size(), 52u);
  EXPECT_EQ(field->indexData->size(), 6u);
  EXPECT_DOUBLE_EQ(field->get_textHeight(), 12);  // 10 x 12 / 10
  // The width ends at the glyph's edge, not at its advance: 8 x 12 / 10 is 9.6, where the advance
  // would give 12.
  EXPECT_DOUBLE_EQ(field->get_textWidth(), 9.6);
  const auto& rect = field->get_boundsRect();
  // Asking twice with no change between gives the same rectangle.
  EXPECT_EQ(rect, field->get_boundsRect());
  EXPECT_DOUBLE_EQ(rect->y, 0);
  EXPECT_DOUBLE_EQ(rect->height, 12);
  EXPECT_EQ(field->get_subMeshes().size(), 1u);

  auto coloured = std::make_shared<TextField>(100, 100, "A", font, 12, 0x7FFF8000, false, "");
  EXPECT_EQ(coloured->mHAlign, "left");
  const auto& c = *coloured->textureMaterial->get_colorTransform();
  EXPECT_EQ(c.redMultiplier, 1);
  // The colour splits into 255, 128 and 0, each divided by 255 to give its multiplier. The top
  // byte, 0x7F, belongs to none of the three.
  EXPECT_DOUBLE_EQ(c.greenMultiplier, 128.0 / 255);
  EXPECT_EQ(c.blueMultiplier, 0);
  EXPECT_EQ(TextField::HexToRGB(0x7FFF8000), (std::array<int, 3>{255, 128, 0}));
}

TEST_F(TextFieldTest, SettersRebuildOnlyOnChange) {
  auto field = std::make_shared<TextField>(35, 10, "AB AB", font, 10);
  // This is a copy, needed because a rebuild may rewrite the field's own array in place.
  const auto built = *field->vertexData;
  EXPECT_EQ(built.size(), 2u * 52);  // the second line is cut
  (*field->vertexData)[0] = 999;     // a mark that a rebuild would wipe
  // The value is the one already set, so the setter must return without a rebuild and leave the
  // mark.
  field->set_bold(false);
  EXPECT_EQ((*field->vertexData)[0], 999);
  field->set_bold(true);
  EXPECT_EQ(*field->vertexData, built);  // bold places no glyph otherwise
  // Kerning is on by default and takes 2 from each AB pair, so the line is 39 units long. Size 9
  // would need 35.1 of the 35 available, so the text ends at size 8, which is also its height.
  field->set_autoScale(true);
  EXPECT_EQ(field->vertexData->size(), 4u * 52);  // shrunk onto one line
  EXPECT_DOUBLE_EQ(field->get_textHeight(), 8);
}

TEST_F(TextFieldTest, FieldsOfOneFontColourApart) {
  auto red = std::make_shared<TextField>(100, 100, "A", font, 12, 0xFF0000);
  auto blue = std::make_shared<TextField>(100, 100, "B", font, 12, 0x0000FF);
  // Colour is kept in the material, so one material for both fields would make the later colour
  // win. The texture is still the font's own, shared and not copied.
  ASSERT_NE(red->textureMaterial, blue->textureMaterial);
  EXPECT_EQ(red->get_material(), red->textureMaterial);
  EXPECT_EQ(red->textureMaterial->get_texture(), font->get_fontMaterial()->get_texture());
  EXPECT_EQ(red->textureMaterial->get_colorTransform()->redMultiplier, 1);
  EXPECT_EQ(blue->textureMaterial->get_colorTransform()->redMultiplier, 0);
  // Transparency is held apart in the same way: fading one field leaves the other opaque.
  red->set_alpha(0.5);
  EXPECT_EQ(red->get_alpha(), 0.5);
  EXPECT_EQ(blue->get_alpha(), 1);
}

TEST_F(TextFieldTest, ATextWithoutGlyphsLeavesAnEmptyMesh) {
  auto field = std::make_shared<TextField>(100, 100, "", font);
  EXPECT_TRUE(field->get_geometry()->get_subGeometries().empty());
  EXPECT_EQ(field->get_textWidth(), 0);
  // Writing mText directly triggers nothing, so updateText has to be called by hand.
  field->mText = "A";
  field->updateText();
  EXPECT_EQ(field->get_geometry()->get_subGeometries().size(), 1u);
  EXPECT_DOUBLE_EQ(field->get_textWidth(), 9.6);
  // Spaces are laid out but make no quads, so the part built for "A" must be taken away again, and
  // the measured height with it.
  field->mText = "   ";
  field->updateText();
  EXPECT_TRUE(field->get_subMeshes().empty());
  EXPECT_EQ(field->get_textHeight(), 0);
  EXPECT_THROW(TextField(1, 1, "A", nullptr), rt::Error);
}

// The built-in font's text, drawn: it lies in the field's y = 0 plane and
// shows from above and from below, in the colour asked (scaled by the
// glyphs' coverage, so by channel ratio).
TEST(TextFieldDrawn, TheBuiltInFontShowsFromEitherSideInItsColour) {
  // Drawing needs a real GL device, so a machine without one skips the test instead of failing it.
  if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  struct Case {
    const char* side;
    double y;
  } cases[] = {{"above", 150}, {"below", -150}};
  for (const auto& k : cases) {
    scenetest::Frame f(false);
    // With neither material nor descriptor given, BitmapFont falls back on the built-in font.
    auto field = std::make_shared<TextField>(400, 100, "HELLO 3D", std::make_shared<BitmapFont>(nullptr, nullptr), 40, 0x20FF40, true,
                                             "center");
    ASSERT_EQ(field->get_subMeshes().size(), 1u);
    f.scene->addChild(field);
    // Centring puts the text away from the field's origin, so the camera is aimed at the middle of
    // its bounds.
    const auto& box = *field->get_bounds();
    const double cx = (box.get_min()->x + box.get_max()->x) / 2, cz = (box.get_min()->z + box.get_max()->z) / 2;
    // The eye is 150 above or below the plane and 100 back along z, so it looks at the text at a
    // slant.
    f.look(cx, k.y, cz - 100, cx, 0, cz);
    const auto picture = f.draw();
    int inColour = 0;
    for (int y = 0; y < scenetest::S; ++y)
      for (int x = 0; x < scenetest::S; ++x) {
        const std::uint32_t p = picture->getPixel32(x, y);
        const int r = scenetest::channel(p, 2), g = scenetest::channel(p, 1), b = scenetest::channel(p, 0);
        // The colour asked has a red of 32 and a blue of 64 against a green of 255, ratios of
        // about 1/8 and 1/4. Partial coverage dims all three alike, so limits of 1/3 and 1/2
        // accept soft edges and still reject grey or white. Pixels with a green below 0x80 are too
        // faint to count.
        if (g >= 0x80 && 3 * r < g && 2 * b < g) ++inColour;
      }
    EXPECT_GT(inColour, 20) << "seen from " << k.side;
  }
}

}  // namespace
