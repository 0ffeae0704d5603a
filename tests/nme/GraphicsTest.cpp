/*
 * Exercises the vector drawing calls and checks what they leave behind: the recorded items and
 * their order, the bounds and hit tests derived from them, and rendered pixels. Pixel checks go
 * through draw, which paints one Shape onto an opaque white bitmap, so untouched places read
 * 0xFFFFFFFF. Calls are made directly, by name through rt::Dynamic as scripts make them, and as
 * data objects. The last test compares bounds read between calls with those of a drawing that is
 * read only at the end.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/GraphicsData.h"
#include "nme/display/Shape.h"
#include "nme/display/Tilesheet.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

using namespace nme::display;
using nme::geom::Rectangle;
using Item = Graphics::Item;

namespace {
// Renders a shape alone onto white.
BitmapDataPtr draw(const std::shared_ptr<Shape>& s, int w, int h) {
  auto b = std::make_shared<BitmapData>(w, h, false, 0xFFFFFFFF);
  b->draw(rt::Dynamic(s));
  return b;
}
}  // namespace

TEST(Graphics, BoundsFollowTheShapesExactly) {
  Graphics g;
  g.beginFill(0);
  g.drawCircle(50, 50, 10);
  // False leaves the stroke width out of the bounds, true includes it. Radius 10 around 50 spans
  // 40 to 60.
  Rectangle b = g.nmeBounds(false);
  EXPECT_NEAR(b.x, 40, 1e-9);
  EXPECT_NEAR(b.width, 20, 1e-9);
  g.clear();
  // A quadratic from (0, 0) over the control (50, 100) to (100, 0) peaks at y = 50.
  g.beginFill(0);
  // Bounds taken from the control point would give a height of 100. The width of 100 also relies
  // on clear having put the pen back at (0, 0).
  g.curveTo(50, 100, 100, 0);
  b = g.nmeBounds(false);
  EXPECT_NEAR(b.height, 50, 1e-9);
  EXPECT_NEAR(b.width, 100, 1e-9);
  g.clear();
  g.lineStyle(10);
  g.moveTo(10, 10);
  g.lineTo(30, 10);
  EXPECT_NEAR(g.nmeBounds(true).height, 10, 1e-9);  // half the stroke each side
  EXPECT_NEAR(g.nmeBounds(false).height, 0, 1e-9);
  g.clear();
  EXPECT_TRUE(g.nmeItems().empty());
}

TEST(Graphics, FillsPaintUnderTheirStrokesAndStrokesKeepTheirStyle) {
  Graphics g;
  g.lineStyle(2, 0xFF0000);
  g.beginFill(0x00FF00);
  g.drawRect(0, 0, 10, 10);
  g.endFill();
  g.lineStyle(4, 0x0000FF);
  g.lineTo(20, 20);
  g.lineStyle();  // ends the stroke
  g.lineTo(40, 40);
  const auto& items = g.nmeItems();
  std::vector<Item::Kind> kinds;
  // Items whose path has a single operation paint nothing, so they are left out of the comparison.
  for (const auto& i : items)
    if (i.path.ops.size() > 1) kinds.push_back(i.kind);
  // The fill comes first although lineStyle was called before beginFill; otherwise it would cover
  // the inner half of the border.
  EXPECT_EQ(kinds, (std::vector<Item::Kind>{Item::FillItem, Item::StrokeItem, Item::StrokeItem}));
  double last = 0;
  for (const auto& i : items)
    if (i.kind == Item::StrokeItem && i.path.ops.size() > 1) last = i.stroke.thickness;
  // The line to (40, 40) comes after the stroke ended and adds no stroke item, so the last one is
  // still the blue line.
  EXPECT_EQ(last, 4);
  EXPECT_FALSE(g.nmeHitTest(30, 30));   // drawn without a stroke or fill
  // A border 2 thick reaches 1 past the edge at y = 10, so y = 10.5 is outside the fill but on a
  // stroke.
  EXPECT_TRUE(g.nmeHitTest(10, 10.5));  // on the green square's red border
}

TEST(Graphics, WindingRulesAndPathCommands) {
  auto evenOdd = std::make_shared<Shape>();
  auto g = evenOdd->get_graphics();
  g->beginFill(0x000000);
  // Two squares drawn the same way round: a hole under even-odd only.
  g->drawPath({1, 2, 2, 2, 2, 1, 2, 2, 2, 2},
              {0, 0, 40, 0, 40, 40, 0, 40, 0, 0, 10, 10, 30, 10, 30, 30, 10, 30, 10, 10});
  // The point lies inside both squares. Even-odd, the default, counts two crossings and leaves it
  // empty; non-zero adds the equal directions to 2 and fills it.
  EXPECT_FALSE(g->nmeHitTest(20, 20));
  auto nonZero = std::make_shared<Shape>();
  auto h = nonZero->get_graphics();
  h->beginFill(0x000000);
  h->drawPath({1, 2, 2, 2, 2, 1, 2, 2, 2, 2},
              {0, 0, 40, 0, 40, 40, 0, 40, 0, 0, 10, 10, 30, 10, 30, 30, 10, 30, 10, 10}, "nonZero");
  EXPECT_TRUE(h->nmeHitTest(20, 20));
  // The renderer must agree with the hit test: the hole stays white.
  EXPECT_EQ(draw(evenOdd, 40, 40)->getPixel32(20, 20), 0xFFFFFFFFu);
  EXPECT_EQ(draw(nonZero, 40, 40)->getPixel32(20, 20), 0xFF000000u);
  // Wide commands skip their first pair; a short data list ends the path.
  Graphics w;
  w.beginFill(0);
  // 4 and 5 are the wide move and line, each using four numbers. The three of them use 12 of the
  // 13, and the final 2 finds one number where it needs a pair. Had a 99 been used, the bounds
  // would reach it.
  w.drawPath({4, 5, 5, 2}, {99, 99, 0, 0, 99, 99, 10, 0, 99, 99, 10, 10, 5});
  EXPECT_EQ(w.nmeBounds(false), Rectangle(0, 0, 10, 10));
}

TEST(Graphics, ScriptsDrawWithDefaultsAndDataObjects) {
  auto shape = std::make_shared<Shape>();
  rt::Dynamic g(shape->get_graphics());
  g.get("beginFill")(0xFF0000);  // alpha 1 when not given
  g.get("drawRect")(0, 0, 10, 10);
  g.get("endFill")();
  EXPECT_EQ(draw(shape, 10, 10)->getPixel32(5, 5), 0xFFFF0000u);
  g.get("clear")();
  // Enum values as scripts pass them, or their names.
  auto caps = rt::EnumInfo::byName("nme.display.CapsStyle")->createByName("SQUARE");
  // The empty Dynamic stands in the place of alpha, which must then fall back to 1 as checked
  // below. The scale mode is given by name and the caps as an enum value.
  g.get("lineStyle")(4, 0x00FF00, rt::Dynamic(), false, "none", caps);
  g.get("moveTo")(2, 5);
  g.get("lineTo")(8, 5);
  const auto& items = shape->get_graphics()->nmeItems();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back().stroke.caps, CapsStyle::SQUARE);
  EXPECT_EQ(items.back().stroke.scaleMode, LineScaleMode::NONE);
  EXPECT_EQ(items.back().paint.alpha, 1);

  auto fill = std::make_shared<GraphicsSolidFill>(0x0000FF);
  auto path = std::make_shared<GraphicsPath>();
  path->moveTo(0, 0);
  path->lineTo(10, 0);
  path->lineTo(10, 10);
  path->lineTo(0, 10);
  // The list is played in order, so the fill has to come before the path it paints. The path has
  // no line back to its start; the fill closes it.
  auto list = rt::makeArray({rt::Dynamic(fill), rt::Dynamic(path), rt::Dynamic(std::make_shared<GraphicsEndFill>())});
  auto s2 = std::make_shared<Shape>();
  s2->get_graphics()->drawGraphicsData(list);
  EXPECT_EQ(draw(s2, 10, 10)->getPixel32(5, 5), 0xFF0000FFu);
}

TEST(Graphics, TrianglesAndTiles) {
  auto s = std::make_shared<Shape>();
  auto g = s->get_graphics();
  g->beginFill(0xFF0000);
  // Without indices, each three points make a triangle. This one covers x + y < 20, so (3, 3) is
  // in and (17, 17) is out.
  g->drawTriangles({0, 0, 20, 0, 0, 20});
  g->endFill();
  auto img = draw(s, 20, 20);
  EXPECT_EQ(img->getPixel32(3, 3), 0xFFFF0000u);
  EXPECT_EQ(img->getPixel32(17, 17), 0xFFFFFFFFu);
  EXPECT_TRUE(g->nmeHitTest(3, 3));
  EXPECT_FALSE(g->nmeHitTest(17, 17));

  // Textured: the left half of a two-colour bitmap mapped onto a square.
  auto tex = std::make_shared<BitmapData>(2, 1, true, 0);
  tex->setPixel32(0, 0, 0xFF00FF00);
  tex->setPixel32(1, 0, 0xFF0000FF);
  auto t = std::make_shared<Shape>();
  t->get_graphics()->beginBitmapFill(tex);
  // The indices share four corners between two triangles. u stops at 0.5, so pixel 15 samples
  // about 0.39, still in the green texel; with u running to 1 it would be about 0.78 and blue.
  t->get_graphics()->drawTriangles({0, 0, 20, 0, 20, 20, 0, 20}, {0, 1, 2, 0, 2, 3}, {0, 0, 0.5, 0, 0.5, 1, 0, 1});
  EXPECT_EQ(draw(t, 20, 20)->getPixel32(15, 5), 0xFF00FF00u);

  auto sheet = std::make_shared<Tilesheet>(tex);
  int blue = sheet->addTileRect(std::make_shared<Rectangle>(1, 0, 1, 1));
  auto tiles = std::make_shared<Shape>();
  // TILE_SCALE adds a fourth number to x, y and id. The 1 x 1 tile at scale 2 covers pixels 4 and
  // 5 in each direction.
  tiles->get_graphics()->drawTiles(sheet, {4, 4, double(blue), 2}, false, Tilesheet::TILE_SCALE);
  auto ti = draw(tiles, 10, 10);
  EXPECT_EQ(ti->getPixel32(5, 5), 0xFF0000FFu);
  EXPECT_EQ(ti->getPixel32(7, 7), 0xFFFFFFFFu);
  EXPECT_EQ(tiles->get_graphics()->nmeBounds(false), Rectangle(4, 4, 2, 2));
  // Ids that name no tile draw nothing, whatever number they are.
  tiles->get_graphics()->drawTiles(sheet, {0, 0, std::nan(""), 0, 0, 1e20, 0, 0, -1e20, 0, 0, 1.5e9}, false, 0);
  EXPECT_EQ(tiles->get_graphics()->nmeBounds(false), Rectangle(4, 4, 2, 2));
}

// The bounds are kept between drawing calls: read after every kind of call,
// they must equal those of the same calls replayed into a new drawing.
TEST(Graphics, BoundsReadBetweenCallsEqualTheBoundsOfTheCallsReplayed) {
  auto sheet = std::make_shared<Tilesheet>(std::make_shared<BitmapData>(16, 16, true, 0xFFFF0000));
  sheet->addTileRect(std::make_shared<Rectangle>(0, 0, 8, 8));
  auto gradient = [](Graphics& g) {
    g.lineGradientStyle(GradientType::LINEAR, {0xFF0000, 0x0000FF}, {1, 1}, {0, 255});
  };
  // The order matters: each call works with the pen, fill and line style left by those before it.
  // The names serve only the failure message.
  std::vector<std::pair<const char*, std::function<void(Graphics&)>>> calls = {
      {"beginFill", [](Graphics& g) { g.beginFill(0xFF0000); }},
      {"drawRect", [](Graphics& g) { g.drawRect(10, 10, 20, 30); }},
      {"lineStyle", [](Graphics& g) { g.lineStyle(6, 0x00FF00); }},
      {"lineTo", [](Graphics& g) { g.lineTo(80, 5); }},
      {"moveTo", [](Graphics& g) { g.moveTo(-20, 40); }},
      {"curveTo", [](Graphics& g) { g.curveTo(0, 120, 40, 40); }},
      {"cubicCurveTo", [](Graphics& g) { g.cubicCurveTo(-60, 0, -60, 90, -10, 60); }},
      {"lineGradientStyle", gradient},
      {"drawCircle", [](Graphics& g) { g.drawCircle(100, 100, 15); }},
      {"endFill", [](Graphics& g) { g.endFill(); }},
      {"lineStyle()", [](Graphics& g) { g.lineStyle(); }},
      {"drawEllipse", [](Graphics& g) { g.drawEllipse(-50, -40, 10, 30); }},
      {"beginGradientFill",
       [](Graphics& g) { g.beginGradientFill(GradientType::RADIAL, {0xFF0000, 0x0000FF}, {1, 1}, {0, 255}); }},
      {"drawRoundRect", [](Graphics& g) { g.drawRoundRect(150, 0, 30, 30, 8); }},
      {"drawRoundRectComplex", [](Graphics& g) { g.drawRoundRectComplex(0, 150, 30, 30, 2, 4, 6, 8); }},
      {"drawPath", [](Graphics& g) { g.drawPath({1, 2, 2}, {200, 200, 230, 200, 230, 260}); }},
      {"drawTriangles", [](Graphics& g) { g.drawTriangles({-100, 0, -90, 0, -95, -70}); }},
      {"drawTiles", [sheet](Graphics& g) { g.drawTiles(sheet, {300, 300, 0}); }},
      {"beginBitmapFill",
       [](Graphics& g) { g.beginBitmapFill(std::make_shared<BitmapData>(4, 4, true, 0xFF00FF00)); }},
      {"drawRect after the bitmap fill", [](Graphics& g) { g.drawRect(-200, -200, 5, 5); }},
      {"clear", [](Graphics& g) { g.clear(); }},
      {"drawRect after clear", [](Graphics& g) { g.drawRect(1, 2, 3, 4); }},
      {"beginFill after clear", [](Graphics& g) { g.beginFill(0); }},
      {"drawRect filled after clear", [](Graphics& g) { g.drawRect(5, 6, 7, 8); }},
  };
  Graphics kept;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // kept receives each call once and is read after every one, so a call that failed to refresh
    // its bounds shows here. fresh gets calls 0 to i and is not read until all are made.
    calls[i].second(kept);
    Graphics fresh;
    for (std::size_t j = 0; j <= i; ++j) calls[j].second(fresh);
    for (bool strokes : {false, true}) {
      Rectangle got = kept.nmeBounds(strokes), want = fresh.nmeBounds(strokes);
      EXPECT_EQ(got, want) << "after " << calls[i].first << (strokes ? ", with strokes" : "") << ": " << got.x << ","
                           << got.y << " " << got.width << "x" << got.height << " against " << want.x << ","
                           << want.y << " " << want.width << "x" << want.height;
    }
  }
  // The rectangle drawn between clear and beginFill has no fill and leaves no bounds, so only the
  // filled one counts.
  EXPECT_EQ(kept.nmeBounds(false), Rectangle(5, 6, 7, 8));
}
