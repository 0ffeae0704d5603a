#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "format/gfx/GfxBytes.h"
#include "format/gfx/GfxGraphics.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/PathParser.h"
#include "format/svg/RenderContext.h"
#include "format/svg/element/Gradient.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"

using namespace format;
using nme::display::BitmapData;
using nme::geom::Matrix;

namespace {

const int W = 160, H = 120;

// A small drawing that uses every recorded command: solid and gradient
// fills, strokes, lines, quadratics, cubics (converted and not) and arcs.
void drawScene(gfx::Gfx& sink) {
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
  grad->matrix->createGradientBox(60, 60, 0, 85, 5);
  sink.beginGradientFill(grad);
  path("M115 35 m-30 0 a30 30 0 1 0 60 0 a30 30 0 1 0 -60 0", false, identity);
  sink.endLineStyle();
  sink.endFill();

  auto thin = std::make_shared<gfx::LineStyle>();
  thin->thickness = 2;
  thin->color = 0x108010;
  sink.lineStyle(thin);
  path("M10 110 C30 60 60 120 80 70 S120 60 150 100", true, identity);
  path("M10 70 Q40 40 70 70 T130 70", false, std::make_shared<Matrix>(1, 0, 0, 1, 0, 20));
  sink.endLineStyle();
  sink.endFill();

  sink.beginFill(0x8020A0, 0.6);
  path("M40 60 c10 -20 30 -20 40 0 A20 10 30 0 1 40 60", false, identity);
  sink.endLineStyle();
  sink.endFill();
  sink.eof();
}

std::shared_ptr<BitmapData> render(const std::function<void(gfx::Gfx&)>& draw) {
  auto shape = std::make_shared<nme::display::Shape>();
  gfx::GfxGraphics sink(shape->get_graphics());
  draw(sink);
  auto bitmap = std::make_shared<BitmapData>(W, H, true, 0xFFFFFFFF);
  bitmap->draw(rt::Dynamic::fromObject(shape));
  return bitmap;
}

// The share of pixels whose channels differ by more than `tolerance`.
double differing(const BitmapData& a, const BitmapData& b, int tolerance) {
  int count = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      std::uint32_t p = a.getPixel32(x, y), q = b.getPixel32(x, y);
      for (int shift = 0; shift < 32; shift += 8) {
        int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) {
          ++count;
          break;
        }
      }
    }
  return static_cast<double>(count) / (W * H);
}

}  // namespace

TEST(GfxReplay, DrawingFromItsTextLooksLikeTheOriginal) {
  const std::string golden = std::string(QN_FIXTURES_DIR) + "/format/gfx-drawing.png";
  auto original = render(drawScene);
  if (std::getenv("QN_UPDATE_GOLDEN")) {
    auto png = original->encodeBytes("png");
    std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  }
  auto expected = BitmapData::load(golden);
  ASSERT_EQ(expected->get_width(), W);
  ASSERT_EQ(expected->get_height(), H);
  EXPECT_LT(differing(*original, *expected, 8), 0.002);

  gfx::GfxBytes bytes;
  drawScene(bytes);
  std::string text = bytes.toString();
  auto replayed = render([&](gfx::Gfx& sink) {
    auto sinkPtr = std::shared_ptr<gfx::Gfx>(&sink, [](gfx::Gfx*) {});
    gfx::GfxBytes::fromString(text)->iterate(sinkPtr);
  });
  EXPECT_LT(differing(*replayed, *expected, 8), 0.002);
  // The drawing is not blank: the comparison would catch a lost command.
  EXPECT_GT(differing(*expected, BitmapData(W, H, true, 0xFFFFFFFF), 8), 0.3);
}
