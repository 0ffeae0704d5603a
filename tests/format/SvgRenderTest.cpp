/*
 * Draws SVG documents and checks the result at several levels: pixels against reference pictures,
 * bounds of a shape, and the exact commands sent to a recording sink. Markup is parsed into
 * document data, which a renderer walks, sending path commands and images either to a recorder or
 * to a shape's graphics. Shapes are then drawn onto a bitmap where pixels matter. Further tests
 * cover what else the renderer gives: extents, named parts, bitmaps, byte recordings, source lines
 * and text lookup. Some tests change the parsed elements between parsing and walking, to set a
 * picture or a fill by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "format/Recorder.h"
#include "format/SVG.h"
#include "format/gfx/GfxBytes.h"
#include "format/gfx/Image.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/BitmapFill.h"
#include "format/svg/SVGData.h"
#include "format/svg/SVGRenderer.h"
#include "format/svg/element/Image.h"
#include "format/svg/element/PathBase.h"
#include "format/svg/element/Text.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "rt/EReg.h"
#include "rt/Xml.h"
#include "support/ImageCompare.h"
#include "support/TestUtil.h"

using format::svg::SVGData;
using format::svg::SVGRenderer;
using nme::display::BitmapData;
using nme::geom::Matrix;

namespace {

// Takes a complete document, root included, and lets parse errors through to the caller.
std::shared_ptr<SVGData> load(const std::string& text) {
  auto data = std::make_shared<SVGData>();
  data->parse(rt::Xml::parse(text));
  return data;
}

// The facade's drawing on white, at the given size.
std::shared_ptr<BitmapData> draw(format::SVG& svg, int w, int h, double x = 0, double y = 0, double sw = -1,
                                 double sh = -1) {
  // The drawing goes to a vector shape first and is rasterised second. The bitmap starts opaque
  // white, so a pixel that nothing covers reads 0xFFFFFFFF. Negative sw and sh leave the document
  // at its own size.
  auto shape = std::make_shared<nme::display::Shape>();
  svg.render(*shape->get_graphics(), x, y, sw, sh);
  auto bitmap = std::make_shared<BitmapData>(w, h, true, 0xFFFFFFFF);
  bitmap->draw(rt::Dynamic::fromObject(shape));
  return bitmap;
}

// A sink that also keeps the images it is sent.
struct ImageRecorder : qntest::Recorder {
  // The image goes into the list and a bare word into the log, so a test can check an image's
  // matrix and still see where it came among the other commands.
  void renderImage(const std::shared_ptr<format::gfx::Image>& image) override {
    images.push_back(image);
    log.push_back("renderImage");
  }
  std::vector<std::shared_ptr<format::gfx::Image>> images;
};

// Without a filter the renderer is in its plain mode, which skips groups whose id starts with a
// dot. Any filter passed here turns that rule off.
std::shared_ptr<ImageRecorder> walk(const std::string& svg, const SVGRenderer::Filter& filter = nullptr) {
  auto sink = std::make_shared<ImageRecorder>();
  std::make_shared<SVGRenderer>(load(svg))->iterate(sink, filter);
  return sink;
}

}  // namespace

TEST(SvgRender, FixturesMatchTheirReferences) {
  struct Case {
    const char* name;
    int tolerance;
    double badFraction;
  };
  // Text goes through the platform's font engine, whose anti-aliasing may
  // move by a bit between versions.
  for (const Case& c : {Case{"shapes", 10, 0.002}, Case{"gradients", 10, 0.002}, Case{"transforms", 10, 0.002},
                        Case{"viewbox", 10, 0.002}, Case{"patterns", 10, 0.002}, Case{"text", 24, 0.02}}) {
    SCOPED_TRACE(c.name);
    format::SVG svg(qntest::readFixture(std::string("format/svg/") + c.name + ".svg"));
    auto image = draw(svg, static_cast<int>(svg.data->width), static_cast<int>(svg.data->height));
    EXPECT_TRUE(
        qntest::matchesFixture(*image, std::string("format/svg/") + c.name + ".png", c.tolerance, c.badFraction));
    // A blank drawing would match a blank reference: each one shows something.
    qntest::ImageDiff blank =
        qntest::compareImages(*image, BitmapData(image->get_width(), image->get_height(), true, 0xFFFFFFFF), 10);
    // More than a twentieth of the pixels must differ from white. A 100 x 100 picture would need
    // over 500 of them.
    EXPECT_GT(blank.pixelsOver, blank.pixels / 20) << c.name;
  }
}

TEST(SvgRender, FacadePlacesAndStretchesTheDocument) {
  format::SVG svg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">
    <rect x="0" y="0" width="100" height="50" fill="#ff0000"/></svg>)");
  struct Case {
    double x, y, w, h;
    nme::geom::Rectangle bounds;
  };
  // A negative width or height means the document's own size, and one of them is enough to cancel
  // the other: 200 by -1 still gives 100 x 50. With 200 by 100 both axes double. The offset moves
  // the result without being scaled.
  for (const Case& c : {Case{0, 0, -1, -1, {0, 0, 100, 50}}, Case{10, 20, -1, -1, {10, 20, 100, 50}},
                        Case{0, 0, 200, 100, {0, 0, 200, 100}}, Case{5, 5, 200, -1, {5, 5, 100, 50}},
                        Case{0, 0, -2, -2, {0, 0, 100, 50}}, Case{3, 4, 50, 25, {3, 4, 50, 25}}}) {
    auto shape = std::make_shared<nme::display::Shape>();
    svg.render(*shape->get_graphics(), c.x, c.y, c.w, c.h);
    nme::geom::Rectangle b = shape->get_graphics()->nmeBounds(false);
    EXPECT_EQ(b.toString(), c.bounds.toString()) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  // Scaled to nothing, nothing shows.
  auto image = draw(svg, 20, 20, 0, 0, 0, 0);
  // Zero is a real size, unlike the negative values above: it shrinks the drawing away instead of
  // falling back to 100 x 50. The next check draws the same document at its own size, so the white
  // pixel here cannot come from an empty document.
  EXPECT_EQ(image->getPixel32(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(draw(svg, 20, 20)->getPixel32(10, 10), 0xFFFF0000u);

  // The first text is not well-formed XML; the second is, but its root is not an svg element. Both
  // must fail in the constructor, before anything is rendered.
  EXPECT_NE(qntest::errorOf([] { format::SVG("<svg"); }), "");
  EXPECT_NE(qntest::errorOf([] { format::SVG("<html/>"); }), "");
  format::SVG cleared(R"(<svg width="1" height="1"/>)");
  // A facade whose data was taken away must raise a catchable error when it renders.
  cleared.data = nullptr;
  auto shape = std::make_shared<nme::display::Shape>();
  EXPECT_EQ(qntest::errorOf([&] { cleared.render(*shape->get_graphics()); }), "Null Object Reference");
}

TEST(SvgRender, PathsSendTheirCommandsInOrder) {
  struct Case {
    const char* shape;
    const char* commands;
  };
  const char* head = R"(<svg xmlns="http://www.w3.org/2000/svg" width="50" height="40">)";
  // The move to the start point is sent before the style and again after it. The line is closed
  // back to its start even with no fill, and fill-opacity and opacity multiply: 0.5 x 0.5 gives
  // 0.25. A path with no data sends nothing between size and eof.
  for (const Case& c : {
           Case{R"(<rect x="1" y="2" width="3" height="4" fill="#000010"/>)",
                "size(50,40) moveTo(1,2) beginFill(16,1) moveTo(1,2) lineTo(4,2) lineTo(4,6) lineTo(1,6) lineTo(1,2) "
                "endLineStyle endFill eof"},
           Case{R"(<line x1="1" y1="2" x2="3" y2="4" stroke="#ff0000" fill="none"/>)",
                "size(50,40) moveTo(1,2) lineStyle moveTo(1,2) lineTo(3,4) lineTo(1,2) endLineStyle endFill eof"},
           Case{R"(<rect x="1" y="2" width="3" height="4" fill="#000010" fill-opacity="0.5" opacity="0.5"/>)",
                "size(50,40) moveTo(1,2) beginFill(16,0.25) moveTo(1,2) lineTo(4,2) lineTo(4,6) lineTo(1,6) "
                "lineTo(1,2) endLineStyle endFill eof"},
           Case{R"(<path d=""/>)", "size(50,40) eof"},
       }) {
    EXPECT_EQ(walk(std::string(head) + c.shape + "</svg>")->joined(), c.commands) << c.shape;
  }
}

TEST(SvgRender, StrokeWidthFollowsTheAreaScaleOfTheTransform) {
  struct Case {
    const char* transform;
    double width, thickness, alpha;
  };
  // The width grows by the square root of the matrix's determinant. For scale(3) that is the root
  // of 9, so 2 becomes 6; for matrix(4 0 0 1 0 0) it is the root of 4, so 1 becomes 2. The
  // rotation and the skew have determinant 1 and must leave 2 alone, which a formula reading just
  // the diagonal would get wrong for the rotation. Width 0 gives alpha 0 although the stroke
  // opacity is 1.
  for (const Case& c :
       {Case{"", 2, 2, 1}, Case{"scale(3)", 2, 6, 1}, Case{"matrix(0.6 0.8 -0.8 0.6 0 0)", 2, 2, 1},
        Case{"matrix(1 0 0.8391 1 0 0)", 2, 2, 1}, Case{"matrix(4 0 0 1 0 0)", 1, 2, 1}, Case{"", 0, 0, 0}}) {
    auto sink = walk(std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="50" height="40">)") +
                     "<g transform=\"" + c.transform +
                     "\"><line x1=\"0\" y1=\"0\" x2=\"9\" y2=\"9\" stroke=\"#00ff00\""
                     " stroke-width=\"" +
                     std::to_string(c.width) + "\" stroke-opacity=\"1\"/></g></svg>");
    ASSERT_EQ(sink->styles.size(), 1u) << c.transform;
    EXPECT_NEAR(sink->styles[0]->thickness, c.thickness, 1e-9) << c.transform;
    EXPECT_EQ(sink->styles[0]->alpha, c.alpha) << c.transform;
    EXPECT_EQ(sink->styles[0]->color, 0x00ff00);
  }
}

TEST(SvgRender, FilterSeesGroupPathsAndDotGroupsAreSkippedWithoutOne) {
  const std::string doc = R"(<svg xmlns="http://www.w3.org/2000/svg" id="a" width="50" height="40">
    <g id="b"><rect id="p" width="1" height="1" fill="#000001"/><rect id="q" width="2" height="2" fill="#000002"/></g>
    <g id=".hidden"><rect id="r" width="3" height="3" fill="#000003"/></g></svg>)";
  auto fills = [](const ImageRecorder& r) {
    std::string s;
    for (const auto& e : r.log)
      if (e.rfind("beginFill", 0) == 0) s += e + " ";
    return s;
  };
  // The fill colours serve as labels: 1, 2 and 3 stand for p, q and r. Colour 3 is absent because
  // its group's id starts with a dot.
  EXPECT_EQ(fills(*walk(doc)), "beginFill(1,1) beginFill(2,1) ");

  std::vector<std::string> seen;
  auto sink = std::make_shared<ImageRecorder>();
  auto renderer = std::make_shared<SVGRenderer>(load(doc));
  auto shape = std::make_shared<nme::display::Shape>();
  // The answer decides whether that one element is drawn; refusing p must not stop the walk from
  // reaching q. An element without an id would be recorded as a dash.
  renderer->render(shape->get_graphics(), nullptr, [&](const auto& id, const SVGRenderer::GroupPath& path) {
    std::string s = id.value_or("-") + ":";
    for (const auto& g : path) s += g.value_or("-") + "/";
    seen.push_back(s);
    return id != "p";
  });
  // The path runs from the root's id down to the nearest group and leaves out the element itself.
  // The filter is asked about p, q and r but not about the groups, and it sees the dot group's
  // child because a filter lifts the dot rule.
  EXPECT_EQ(seen, (std::vector<std::string>{"p:a/b/", "q:a/b/", "r:a/.hidden/"}));
  EXPECT_FALSE(renderer->mIgnoreDot);
  // p refused, q and r drawn: their rectangles reach 3 x 3.
  EXPECT_EQ(shape->get_graphics()->nmeBounds(false).toString(), nme::geom::Rectangle(0, 0, 3, 3).toString());
  // Group names are taken off again as the walk leaves each group. A name left behind would
  // lengthen the paths seen by the next walk.
  EXPECT_TRUE(renderer->mGroupPath.empty());
}

TEST(SvgRender, HiddenElementsAreNotDrawnInPlainMode) {
  struct Case {
    const char* markup;
    const char* fills;
  };
  for (const Case& c : {
           // Display none on a group removes its children as well, whereas visibility is inherited
           // and a child may set it back. That is why the hidden group below still sends a fill
           // and the undisplayed one does not.
           Case{R"(<rect width="1" height="1" fill="#000001" style="display:none"/>)", ""},
           Case{R"(<g display="none"><rect width="1" height="1" fill="#000001"/></g>)", ""},
           Case{R"(<rect width="1" height="1" fill="#000001" visibility="hidden"/>)", ""},
           // A hidden group's visible child still shows.
           Case{R"(<g visibility="hidden"><rect width="1" height="1" fill="#000001" visibility="visible"/></g>)",
                "beginFill(1,1) "},
           Case{R"(<rect width="1" height="1" fill="#000001"/>)", "beginFill(1,1) "},
       }) {
    auto sink =
        walk(std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="5" height="5">)") + c.markup + "</svg>");
    std::string fills;
    for (const auto& e : sink->log)
      if (e.rfind("beginFill", 0) == 0) fills += e + " ";
    EXPECT_EQ(fills, c.fills) << c.markup;
  }
}

TEST(SvgRender, TextIsSentAsAnImagePlacedByItsAnchor) {
  auto sink = walk(R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">
    <text x="100" y="50" font-size="12">Wide text</text>
    <text x="100" y="50" font-size="12" text-anchor="middle">Wide text</text>
    <text x="100" y="50" font-size="12" text-anchor="end">Wide text</text>
    <text x="100" y="50" font-size="12" alignment-baseline="text-before-edge">Wide text</text></svg>)");
  ASSERT_EQ(sink->images.size(), 4u);
  const auto& start = *sink->images[0];
  const int w = start.bitmapData->get_width();
  // The exact width depends on the font, so the checks below are stated relative to w. The bound
  // of 30 makes sure the anchors lie far enough apart to be told from one another.
  EXPECT_GT(w, 30);
  EXPECT_EQ(start.matrix->tx, 100);
  // Anchored by the text's own width, which is one pixel less than the
  // bitmap's at most.
  EXPECT_NEAR(sink->images[1]->matrix->tx, 100 - (w - 1) / 2.0, 1);
  // With a bitmap 51 pixels wide, the middle anchor would start near 75 and the end anchor near
  // 50. The tolerances take up the pixel by which bitmap and text may differ.
  EXPECT_NEAR(sink->images[2]->matrix->tx, 100 - (w - 1), 1.5);
  // The baseline sits at y; the top edge alternative puts the top there.
  EXPECT_LT(start.matrix->ty, 50 - 5);
  // Here the bitmap's top row is at y itself, while the default alignment lifts the bitmap so that
  // the letters stand on y.
  EXPECT_EQ(sink->images[3]->matrix->ty, 50);
  EXPECT_FALSE(start.smooth);
  // The text's pixels are in the bitmap; the rest is transparent.
  const BitmapData& b = *start.bitmapData;
  int inked = 0;
  // Counts pixels that are more than half opaque, so faint anti-aliased edges alone cannot satisfy
  // the check.
  for (int y = 0; y < b.get_height(); ++y)
    for (int x = 0; x < b.get_width(); ++x) inked += (b.getPixel32(x, y) >> 24) > 128;
  EXPECT_GT(inked, 20);
  EXPECT_EQ(b.getPixel32(b.get_width() - 1, 0) >> 24, 0u);
}

namespace {

// The ids are picked to overlap: three groups contain btn, one of them nested inside icons, and
// logo occurs once in a plain group and once in the dot group. No rectangle sets a fill, so they
// are drawn in the default black.
const char* const GROUPS = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80">
  <g id="btn1"><rect x="10" y="10" width="10" height="10"/></g>
  <g id="my-btn"><rect id="logo" x="30" y="5" width="10" height="10"/></g>
  <g id="icons"><g id="btn"><rect x="60" y="60" width="5" height="5"/></g></g>
  <g id=".scale9"><rect id="logo" x="70" y="0" width="20" height="20"/></g></svg>)x";

// Turns a missing rectangle into text, so that "no extent" can be compared and printed like any
// other result.
std::string rect(const nme::geom::RectanglePtr& r) { return r ? r->toString() : "null"; }

}  // namespace

TEST(SvgRenderOutputs, ExtentsFollowTheDotRuleAndTheMatchingGroups) {
  auto renderer = std::make_shared<SVGRenderer>(load(GROUPS));
  using R = nme::geom::Rectangle;
  auto all = [](const std::optional<std::string>&, const SVGRenderer::GroupPath&) { return true; };
  // The plain rectangles span 10 to 65 across and 5 to 65 down. Adding the dot group's square, 70
  // to 90 by 0 to 20, widens that to 10 to 90 and 0 to 65. A filter that accepts everything and a
  // false last argument both bring it in.
  EXPECT_EQ(rect(renderer->getExtent()), R(10, 5, 55, 60).toString());
  EXPECT_EQ(rect(renderer->getExtent(nullptr, all)), R(10, 0, 80, 65).toString());
  EXPECT_EQ(rect(renderer->getExtent(nullptr, nullptr, false)), R(10, 0, 80, 65).toString());
  // The matrix doubles and then shifts by 1: the corner (10, 5) goes to (21, 11) and the size 55 x
  // 60 to 110 x 120.
  EXPECT_EQ(rect(renderer->getExtent(std::make_shared<nme::geom::Matrix>(2, 0, 0, 2, 1, 1))),
            R(21, 11, 110, 120).toString());
  // The btn group inside icons also matches the expression but does not count: its square at (60,
  // 60) would have stretched the result well beyond 40 across.
  EXPECT_EQ(rect(renderer->getMatchingRect(std::make_shared<rt::EReg>("btn"))), R(10, 5, 30, 15).toString());
  EXPECT_EQ(rect(renderer->getMatchingRect(std::make_shared<rt::EReg>("^nothing$"))), "null");
  // A document that draws nothing has no extent, which is reported as null and not as an empty
  // rectangle.
  EXPECT_EQ(rect(std::make_shared<SVGRenderer>(load(R"(<svg width="5" height="5"/>)"))->getExtent()), "null");

  // Only the elements named logo, the one in the dot group too.
  auto shape = renderer->namedShape("logo");
  // The logos span 30 to 40 and 70 to 90 across, and 5 to 15 and 0 to 20 down. Their union is 60 x
  // 20 from (30, 0).
  EXPECT_EQ(shape->get_graphics()->nmeBounds(false).toString(), R(30, 0, 60, 20).toString());

  // Drawing through renderObject measures the nine-slice group and leaves
  // the drawing's own walk state behind.
  auto drawn = renderer->createShape();
  EXPECT_EQ(drawn->get_graphics()->nmeBounds(false).toString(), R(10, 5, 55, 60).toString());
  EXPECT_FALSE(renderer->mFilter);
  EXPECT_TRUE(renderer->mIgnoreDot);
  auto bitmap = renderer->renderBitmap(std::make_shared<R>(0, 0, 100, 80));
  // The pixel (80, 10) lies inside the dot group's square and must stay transparent, while (15,
  // 15) lies in the first button.
  EXPECT_EQ(bitmap->getPixel32(80, 10), 0u);
  EXPECT_EQ(bitmap->getPixel32(15, 15), 0xFF000000u);
}

TEST(SvgRenderOutputs, RenderBitmapShowsTheRectangleScaled) {
  auto renderer = std::make_shared<SVGRenderer>(load(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">
    <rect x="10" y="10" width="1" height="1" fill="#ff0000"/><rect x="12" y="10" width="30" height="30" fill="#0000ff"/></svg>)x"));
  struct Case {
    double x, y, w, h, scale;
    int bw, bh;
    unsigned topLeft;
  };
  // Sizes are scaled and then rounded up: 20.2 x 2 is 40.4, so the bitmap is 41 wide. The
  // rectangle's corner becomes pixel (0, 0), which is red when it starts at (10, 10) and
  // transparent when it starts at the document's empty origin.
  for (const Case& c : {Case{10, 10, 20.2, 5, 2, 41, 10, 0xFFFF0000u}, Case{10, 10, 3, 3, 1, 3, 3, 0xFFFF0000u},
                        Case{0, 0, 40, 40, 0.5, 20, 20, 0u}}) {
    auto b = renderer->renderBitmap(std::make_shared<nme::geom::Rectangle>(c.x, c.y, c.w, c.h), c.scale);
    EXPECT_EQ(b->get_width(), c.bw);
    EXPECT_EQ(b->get_height(), c.bh);
    EXPECT_EQ(b->getPixel32(0, 0), c.topLeft) << c.scale;
  }
  // The blue rectangle starts at x 12, two units right of the requested corner, so it must appear
  // in column 2.
  EXPECT_EQ(renderer->renderBitmap(std::make_shared<nme::geom::Rectangle>(10, 10, 4, 1))->getPixel32(2, 0),
            0xFF0000FFu);
  EXPECT_EQ(qntest::errorOf([&] { renderer->renderBitmap(nullptr); }), "Null Object Reference");
}

TEST(SvgRenderOutputs, RecordingsAndSourceOfADocument) {
  const std::string doc = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
    <rect x="1" y="1" width="2" height="2" fill="#ff0000"/></svg>)x";
  auto bytes = SVGRenderer::toBytes(doc);
  auto replay = std::make_shared<qntest::Recorder>();
  // The replay sends the same commands as a direct walk, except that the sink is not told of the
  // end. Red, 0xff0000, reads as 16711680 in decimal.
  bytes->iterate(replay);
  EXPECT_EQ(replay->joined(),
            "size(20,10) moveTo(1,1) beginFill(16711680,1) moveTo(1,1) lineTo(3,1) lineTo(3,3) lineTo(1,3) lineTo(1,1) "
            "endLineStyle endFill");
  // The replay stops at the end command, which closes the recording.
  const auto& buffer = *bytes->buffer;
  EXPECT_EQ(static_cast<int>(buffer.data.back()), format::gfx::GfxBytes::EOF_);
  std::vector<std::string> source = SVGRenderer::toSource(doc);
  ASSERT_FALSE(source.empty());
  // Size and end are part of a recording but have no drawing call, so neither may leave a line in
  // the generated source.
  for (const std::string& line : source) {
    EXPECT_EQ(line.find("size"), std::string::npos);
    EXPECT_EQ(line.find("eof"), std::string::npos);
  }
  EXPECT_NE(std::find(source.begin(), source.end(), "g.beginFill(16711680,1);"), source.end());
  EXPECT_NE(qntest::errorOf([] { SVGRenderer::toBytes("<html/>"); }), "");
}

TEST(SvgRenderOutputs, FindTextFindsTheFirstTextElement) {
  auto renderer = std::make_shared<SVGRenderer>(load(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
    <rect width="2" height="2"/><text id="one" y="5">first</text><text id="two" y="9">second</text></svg>)x"));
  // Without a filter the first text in document order wins; the rectangle before it is passed
  // over.
  auto text = renderer->findText();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "first");
  // The filter can turn down a text and let the search go on to the next one. An element without
  // an id compares unequal to "two" and is turned down too.
  auto second = renderer->findText(
      [](const std::optional<std::string>& id, const SVGRenderer::GroupPath&) { return id == "two"; });
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text, "second");
}

TEST(SvgRender, ImagesAreMappedOntoTheirBoxOnceLoaded) {
  auto data = load(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">
    <image id="pic" x="10" y="20" width="100" height="50"/>
    <g transform="matrix(2 0 0 2 5 5)"><image id="big" x="1" y="2" width="10" height="10"/></g></svg>)x");
  auto image = [&](const char* id) {
    return std::dynamic_pointer_cast<format::svg::element::Image>(data->mDocument->getElementById(id)->element);
  };
  auto walked = [&] {
    auto sink = std::make_shared<ImageRecorder>();
    std::make_shared<SVGRenderer>(data)->iterate(sink);
    return sink;
  };
  // Neither image names a source, so there is no bitmap yet. Such an image is left out of the walk
  // and raises no error.
  EXPECT_TRUE(walked()->images.empty());
  // Setting the bitmap by hand puts the elements in the state they have after loading. A fresh
  // walk of the same data then has to pick it up.
  image("pic")->bitmapData = std::make_shared<BitmapData>(200, 100, true, 0xFF00FF00);
  image("big")->bitmapData = std::make_shared<BitmapData>(20, 5, true, 0xFF0000FF);
  auto sink = walked();
  ASSERT_EQ(sink->images.size(), 2u);
  // A 200 x 100 picture in a 100 x 50 box is scaled by 0.5 on both axes and placed at the box's
  // corner.
  EXPECT_EQ(sink->images[0]->matrix->toString(), Matrix(0.5, 0, 0, 0.5, 10, 20).toString());
  EXPECT_EQ(sink->images[0]->bitmapData, image("pic")->bitmapData);
  EXPECT_TRUE(sink->images[0]->smooth);
  // The 20 x 5 picture needs 0.5 across and 2 down to fill its 10 x 10 box, and the group doubles
  // that to 1 and 4. The corner (1, 2) goes to 2 x 1 + 5 = 7 and 2 x 2 + 5 = 9.
  EXPECT_EQ(sink->images[1]->matrix->toString(), Matrix(1, 0, 0, 4, 7, 9).toString());

  // Drawn, the picture fills its box.
  auto shape = std::make_shared<nme::display::Shape>();
  std::make_shared<SVGRenderer>(data)->render(shape->get_graphics());
  auto bitmap = std::make_shared<BitmapData>(200, 100, true, 0xFFFFFFFF);
  bitmap->draw(rt::Dynamic::fromObject(shape));
  // The box covers 10 to 110 across and 20 to 70 down. The three samples share row 45 and fall
  // inside it, to its left and to its right.
  EXPECT_EQ(bitmap->getPixel32(60, 45), 0xFF00FF00u);
  EXPECT_EQ(bitmap->getPixel32(5, 45), 0xFFFFFFFFu);
  EXPECT_EQ(bitmap->getPixel32(120, 45), 0xFFFFFFFFu);
}

TEST(SvgRender, TextThatCannotBeRasterisedLeavesTheRestDrawn) {
  // One transform enlarges the text a million times, the other flips it upside down. The text is
  // dropped without an error, and the rectangle after it is still sent.
  for (const char* text : {R"x(<text transform="matrix(1e6 0 0 1e6 0 0)">huge</text>)x",
                           R"x(<text transform="matrix(1 0 0 -1 0 20)">mirrored</text>)x"}) {
    auto sink = walk(std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="50" height="40">)") + text +
                     R"(<rect width="1" height="1" fill="#000001"/></svg>)");
    EXPECT_TRUE(sink->images.empty()) << text;
    EXPECT_NE(std::find(sink->log.begin(), sink->log.end(), "beginFill(1,1)"), sink->log.end()) << text;
  }
}

TEST(SvgRender, PatternFillsFadeAtDrawTimeOnly) {
  auto data = load(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
    <rect id="r" width="10" height="10" opacity="0.5"/></svg>)x");
  auto tile = std::make_shared<BitmapData>(2, 2, true, 0xFFFF0000);
  auto fill = std::make_shared<format::svg::BitmapFill>();
  fill->bitmapData = tile;
  // Replaces the parsed fill with a known tile. The element keeps its opacity of 0.5, which is
  // what has to fade the pattern.
  std::dynamic_pointer_cast<format::svg::element::PathBase>(data->mDocument->getElementById("r")->element)->fill =
      format::svg::FillType::BitmapFill(fill);
  std::vector<std::uint32_t> drawn;
  // The same data is drawn three times. If the fade were written into the tile, each round would
  // fade it further and the third result would differ from the first.
  for (int i = 0; i < 3; ++i) {
    auto shape = std::make_shared<nme::display::Shape>();
    std::make_shared<SVGRenderer>(data)->render(shape->get_graphics());
    auto bitmap = std::make_shared<BitmapData>(20, 10, true, 0xFFFFFFFF);
    bitmap->draw(rt::Dynamic::fromObject(shape));
    drawn.push_back(bitmap->getPixel32(5, 5));
  }
  EXPECT_EQ(tile->getPixel32(0, 0), 0xFFFF0000u);
  EXPECT_EQ(drawn[0], drawn[2]);
  // A half-faded red on white is neither full red nor plain white. The exact blend is left open.
  EXPECT_NE(drawn[0], 0xFFFF0000u);
  EXPECT_NE(drawn[0], 0xFFFFFFFFu);
}

TEST(SvgRender, UseCopiesAreDrawnAtTheirPlace) {
  auto sink = walk(
      R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="50" height="40">
    <defs><rect id="tile" x="1" width="2" height="2" fill="#000001"/></defs>
    <use xlink:href="#tile" x="10" y="20"/><g transform="scale(2)"><use xlink:href="#tile" x="3"/></g></svg>)x");
  // The first copy adds its offset (10, 20) to the tile's x of 1 and starts at (11, 20). In the
  // second the group's scale applies last: (1 + 3) x 2 is 8, and the width of 2 becomes 4. The
  // tile inside defs is not drawn in its own place.
  EXPECT_EQ(sink->joined(),
            "size(50,40) moveTo(11,20) beginFill(1,1) moveTo(11,20) lineTo(13,20) lineTo(13,22) lineTo(11,22) "
            "lineTo(11,20) endLineStyle endFill moveTo(8,0) beginFill(1,1) moveTo(8,0) lineTo(12,0) lineTo(12,4) "
            "lineTo(8,4) lineTo(8,0) endLineStyle endFill eof");
}

TEST(SvgRender, ViewBoxOriginsAndNestedViewportsMoveThePlainDrawing) {
  auto sink = walk(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="10 20 100 50">
    <rect x="10" y="20" width="1" height="1" fill="#000001"/>
    <svg x="40" y="30" width="20" height="20" viewBox="5 5 10 10"><rect x="5" y="5" width="1" height="1"/></svg></svg>)x");
  std::vector<std::string> starts;
  // Starts at 1 because the entry before each fill is read: it holds the move to the shape's first
  // point. The inner viewport also scales by 2, from 10 units to 20, but its rectangle begins at
  // the viewBox corner, so the start point shows the shift alone.
  for (std::size_t i = 1; i < sink->log.size(); ++i)
    if (sink->log[i].rfind("beginFill", 0) == 0) starts.push_back(sink->log[i - 1]);
  // The root's origin lands at (0, 0); the inner viewport's origin at its
  // place (40, 30) less the root's origin.
  EXPECT_EQ(starts, (std::vector<std::string>{"moveTo(0,0)", "moveTo(30,10)"}));
}
