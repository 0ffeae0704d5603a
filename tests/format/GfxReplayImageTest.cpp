/*
 * Draws one scene twice, once straight onto a shape's graphics and once by way of a GfxBytes
 * recording turned into text and read back. drawScene sends its commands to whichever sink it is
 * given, and render supplies a sink backed by a shape and turns the result into a bitmap. Both
 * bitmaps are compared with a stored picture and then with each other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "format/gfx/GfxBytes.h"
#include "format/gfx/GfxGraphics.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/PathParser.h"
#include "format/svg/RenderContext.h"
#include "format/svg/element/Gradient.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "support/ImageCompare.h"

using namespace format;
using nme::display::BitmapData;
using nme::geom::Matrix;

namespace {

const int W = 160, H = 120;

// A small drawing that uses every recorded command: solid and gradient
// fills, strokes, lines, quadratics, cubics (converted and not) and arcs.
void drawScene(gfx::Gfx& sink) {
  // One parser serves all the paths, while each path gets its own context holding the matrix that
  // places it.
  svg::PathParser parser;
  auto path = [&](const std::string& d, bool convert, const std::shared_ptr<Matrix>& m) {
    svg::RenderContext context(m);
    for (auto& seg : parser.parse(d, convert)) seg->toGfx(sink, context);
  };
  auto identity = std::make_shared<Matrix>();
  sink.size(W, H);

  sink.beginFill(0xE04020, 1);
  auto stroke = std::make_shared<gfx::LineStyle>();
  stroke->thickness = 3;
  stroke->color = 0x203080;
  stroke->jointStyle = nme::display::JointStyle::MITER;
  sink.lineStyle(stroke);
  path("M10 10 h60 v40 h-60 z", false, identity);
  sink.endLineStyle();
  sink.endFill();

  auto grad = std::make_shared<svg::element::Gradient>();
  grad->type = nme::display::GradientType::RADIAL;
  grad->colors = {0xFFFF00, 0x00A0FF};
  grad->alphas = {1, 0.8};
  grad->ratios = {0, 255};
  grad->matrix = std::make_shared<Matrix>();
  // The box starts at (85, 5) and is 60 wide and high, so its centre is (115, 35), the centre of
  // the circle drawn below.
  grad->matrix->createGradientBox(60, 60, 0, 85, 5);
  sink.beginGradientFill(grad);
  // The pen moves to (85, 35) and two half circles of radius 30 go round. A single arc that ends
  // where it starts would draw nothing under the SVG rules.
  path("M115 35 m-30 0 a30 30 0 1 0 60 0 a30 30 0 1 0 -60 0", false, identity);
  sink.endLineStyle();
  sink.endFill();

  auto thin = std::make_shared<gfx::LineStyle>();
  thin->thickness = 2;
  thin->color = 0x108010;
  sink.lineStyle(thin);
  path("M10 110 C30 60 60 120 80 70 S120 60 150 100", true, identity);
  // The matrix shifts this path down by 20, so its start at y = 70 lands at 90.
  path("M10 70 Q40 40 70 70 T130 70", false, std::make_shared<Matrix>(1, 0, 0, 1, 0, 20));
  sink.endLineStyle();
  sink.endFill();

  sink.beginFill(0x8020A0, 0.6);
  // The radii 20 and 10, turned by 30 degrees, are too small for the 40 unit chord: (17.32/20)² +
  // (10/10)² = 1.75. SVG enlarges them by the square root of that, about 1.32.
  path("M40 60 c10 -20 30 -20 40 0 A20 10 30 0 1 40 60", false, identity);
  sink.endLineStyle();
  sink.endFill();
  sink.eof();
}

// The sink only fills the shape's graphics; pixels appear when the bitmap draws the shape onto
// opaque white.
std::shared_ptr<BitmapData> render(const std::function<void(gfx::Gfx&)>& draw) {
  auto shape = std::make_shared<nme::display::Shape>();
  gfx::GfxGraphics sink(shape->get_graphics());
  draw(sink);
  auto bitmap = std::make_shared<BitmapData>(W, H, true, 0xFFFFFFFF);
  bitmap->draw(rt::Dynamic::fromObject(shape));
  return bitmap;
}

}  // namespace

TEST(GfxReplay, DrawingFromItsTextLooksLikeTheOriginal) {
  const std::string golden = "format/gfx-drawing.png";
  auto original = render(drawScene);
  EXPECT_TRUE(qntest::matchesFixture(*original, golden, 8, 0.002));

  gfx::GfxBytes bytes;
  drawScene(bytes);
  std::string text = bytes.toString();
  auto replayed = render([&](gfx::Gfx& sink) {
    // The sink lives on the stack of render, so the shared pointer gets a deleter that does
    // nothing. The default one would delete an object that was not made with new.
    auto sinkPtr = std::shared_ptr<gfx::Gfx>(&sink, [](gfx::Gfx*) {});
    gfx::GfxBytes::fromString(text)->iterate(sinkPtr);
  });
  EXPECT_TRUE(qntest::matchesFixture(*replayed, golden, 8, 0.002));
  qntest::ImageDiff same = qntest::compareImages(*original, *replayed, 8);
  // With 160 * 120 = 19200 pixels the limit is 38, the same 0.2 percent share that the picture
  // checks allow.
  EXPECT_LT(same.pixelsOver, same.pixels / 500) << same.describe();
  // The drawing is not blank, so a lost command would show.
  qntest::ImageDiff blank = qntest::compareImages(*original, BitmapData(W, H, true, 0xFFFFFFFF), 8);
  EXPECT_GT(blank.pixelsOver, blank.pixels / 4);
}
