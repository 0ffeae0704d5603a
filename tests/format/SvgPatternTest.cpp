/*
 * Turns pattern elements into bitmap fills and reads the pixels back. A helper wraps markup in a
 * small root and parses it; a test then looks a pattern up by id and checks its tile, or catches
 * the error that parsing raises. One test follows the same tile from the lookup through a
 * rectangle's fill to a finished drawing. It then resizes the document and inspects the reloaded
 * tree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "format/svg/BitmapDataManager.h"
#include "format/svg/BitmapFill.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMDocument.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/Rect.h"
#include "format/svg/element/SvgGroup.h"
#include "nme/display/BitmapData.h"
#include "rt/Xml.h"
#include "support/TestUtil.h"

using format::svg::FillType;
using format::svg::SVGData;
using qntest::errorOf;

namespace {

// A 10 x 10 tile: red on its left half, blue on its right.
const std::string TILE = R"x(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse">
  <rect width="5" height="10" fill="#ff0000"/><rect x="5" width="5" height="10" fill="#0000ff"/></pattern>)x";

// The root declares the xlink prefix so that bodies can use xlink:href. Errors raised while
// parsing pass through to the caller, which the test of bad links depends on.
std::shared_ptr<SVGData> load(const std::string& body) {
  auto svg = std::make_shared<SVGData>();
  svg->parse(rt::Xml::parse(R"x(<svg width="20" height="20" xmlns:xlink="http://www.w3.org/1999/xlink">)x" + body + "</svg>"));
  return svg;
}

}  // namespace

TEST(SvgPattern, TileIsThePatternDrawnOnItsOwn) {
  auto svg = load("<defs>" + TILE + R"x(<pattern id="q" xlink:href="#p"/></defs><rect id="r" width="20" height="20" fill="url(#p)"/>)x");
  auto fill = svg->getAttrReader()->getPattern("p");
  ASSERT_TRUE(fill);
  ASSERT_TRUE(fill->bitmapData);
  EXPECT_EQ(fill->bitmapData->get_width(), 10);
  EXPECT_EQ(fill->bitmapData->get_height(), 10);
  // Column 2 lies in the red rectangle, which covers 0 to 5, and column 7 in the blue one, from 5
  // to 10. The top byte is alpha, so both halves must be opaque.
  EXPECT_EQ(fill->bitmapData->getPixel32(2, 5), 0xFFFF0000u);
  EXPECT_EQ(fill->bitmapData->getPixel32(7, 5), 0xFF0000FFu);
  // A pattern that links another takes the same fill.
  EXPECT_EQ(svg->getAttrReader()->getPattern("q"), fill);
  auto rect = std::dynamic_pointer_cast<format::svg::element::Rect>(svg->mDocument->getElementById("r")->element);
  EXPECT_EQ(rect->fill.kind(), FillType::Kind::BitmapFill);
  // Compares pointers, not contents: the rectangle has to share the very fill that the lookup
  // returned.
  EXPECT_EQ(rect->fill.bitmapFill(), fill);
  // Drawn, the tile repeats across the rectangle.
  auto drawn = format::svg::BitmapDataManager::create(
      R"x(<svg width="20" height="20">)x" + TILE + R"x(<rect width="20" height="20" fill="url(#p)"/></svg>)x", "whole", 1);
  // The tile is 10 wide, so column 12 shows tile column 2 and column 17 shows column 7. Row 15 is
  // past the first tile as well, which checks the vertical repeat.
  for (auto [x, colour] : {std::pair{2, 0xFFFF0000u}, {7, 0xFF0000FFu}, {12, 0xFFFF0000u}, {17, 0xFF0000FFu}})
    EXPECT_EQ(drawn->getPixel32(x, 15), colour) << x;
  // The document's own node keeps its name: a reload of the root draws no
  // tile in place.
  EXPECT_EQ(svg->mPatternsSVG.at("p")->get_nodeName(), "pattern");
  svg->reSize(40, 40);
  // Both lookups take item 0, so the markup passed to load must keep defs first and the pattern
  // first inside it, with no white space before either.
  auto defs = svg->getRoot()->get_childNodes()->items.at(0).as<format::svg::dom::DOMElement>();
  auto patternDom = defs->get_childNodes()->items.at(0).as<format::svg::dom::DOMElement>();
  ASSERT_TRUE(patternDom && patternDom->element);
  EXPECT_EQ(patternDom->xml->get_nodeName(), "pattern");
  EXPECT_FALSE(std::dynamic_pointer_cast<format::svg::element::DisplayElement>(patternDom->element));
}

TEST(SvgPattern, BadLinksFailWithTheirReference) {
  EXPECT_EQ(errorOf([] { load(R"x(<pattern id="q" xlink:href="#nothing"/>)x"); }), "Unknown xlink : #nothing");
  EXPECT_EQ(errorOf([] { load(R"x(<pattern id="q" xlink:href="tile.svg"/>)x"); }), "xlink - unkown syntax : tile.svg");
}

// The two patterns differ in colour alone. Tiles kept under their id across documents would give
// the second document the red one.
TEST(SvgPattern, SameIdInTwoDocumentsGivesTwoTiles) {
  auto red = load(R"x(<pattern id="t" width="4" height="4"><rect width="4" height="4" fill="#ff0000"/></pattern>)x");
  auto green = load(R"x(<pattern id="t" width="4" height="4"><rect width="4" height="4" fill="#00ff00"/></pattern>)x");
  EXPECT_EQ(red->getAttrReader()->getPattern("t")->bitmapData->getPixel32(1, 1), 0xFFFF0000u);
  EXPECT_EQ(green->getAttrReader()->getPattern("t")->bitmapData->getPixel32(1, 1), 0xFF00FF00u);
}
