/*
 * Checks the filters from single pixels up to whole stages. Small bitmaps from picture go through
 * filtered, which applies one filter into a fresh bitmap, and one pixel is compared with a value
 * worked out by hand. Other tests check how far a filter enlarges a rectangle and that sprites
 * keep their own copies of assigned filters. The stage tests paint through paintStage, which lets
 * renderStage draw with cairo straight into a bitmap's memory. The last one watches the running
 * count of filteredDraws to see when a cached picture is drawn anew.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/render/Painter.h"
#include "nme/filters/BlurFilter.h"
#include "nme/filters/ColorMatrixFilter.h"
#include "nme/filters/DropShadowFilter.h"
#include "nme/filters/GlowFilter.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

using namespace nme::display;
using namespace nme::filters;
using nme::geom::Point;
using nme::geom::Rectangle;

namespace {

// Paints the stage into a new transparent bitmap of the stage's size, so stage coordinates are
// also pixel coordinates in the result.
BitmapDataPtr paintStage(Stage& stage) {
  auto out = std::make_shared<BitmapData>(stage.get_stageWidth(), stage.get_stageHeight(), true, 0);
  nme::backend::MutablePixelView p = out->nmePixels();
  // The surface borrows the bitmap's memory and copies nothing, so the bitmap must outlive it.
  // CAIRO_FORMAT_ARGB32 holds premultiplied colour, while getPixel32 reads it back
  // unpremultiplied.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(p.data),
                                                                 CAIRO_FORMAT_ARGB32, p.width, p.height, p.stride);
  cairo_t* cr = cairo_create(surface);
  render::renderStage(stage, cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // Cairo wrote behind the bitmap's back, so the bitmap is told of the change, after the surface
  // is gone and the drawing is complete.
  out->nmeChanged();
  return out;
}

// A transparent bitmap with opaque pixels of one colour in the rectangle.
BitmapDataPtr picture(int w, int h, int x0, int y0, int x1, int y1, std::uint32_t argb) {
  auto b = std::make_shared<BitmapData>(w, h, true, 0);
  // The right and bottom bounds are exclusive: 4, 3, 7, 6 fills columns 4 to 6 and rows 3 to 5.
  b->fillRect(std::make_shared<Rectangle>(x0, y0, x1 - x0, y1 - y0), argb);
  return b;
}

// Applies the filter to the whole source at offset (0, 0), so a pixel keeps its coordinates. The
// result goes to a separate bitmap of the same size: the source stays as it was and can serve many
// cases, but whatever spreads past its edge is cut off, which is why the pictures leave a margin
// around their shapes.
BitmapDataPtr filtered(const BitmapDataPtr& source, const std::shared_ptr<BitmapFilter>& filter) {
  auto out = std::make_shared<BitmapData>(source->get_width(), source->get_height(), true, 0);
  out->applyFilter(source, source->get_rect(), std::make_shared<Point>(0, 0), filter);
  return out;
}

// Turns a colour into eight hex digits, so that a failed comparison shows the channels in the
// order AARRGGBB; the digits and the terminator take 9 of the 16 bytes.
std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

// The shape is drawn at the sprite's own origin and placed with x and y, so a later move leaves
// the drawing itself untouched.
SpritePtr square(double x, double y, double size, std::uint32_t color) {
  auto s = std::make_shared<Sprite>();
  s->get_graphics()->beginFill(color, 1);
  s->get_graphics()->drawRect(0, 0, size, size);
  s->set_x(x);
  s->set_y(y);
  return s;
}

// Wraps the filters as the dynamic array that set_filters takes.
rt::Dynamic list(std::vector<std::shared_ptr<BitmapFilter>> filters) {
  std::vector<rt::Dynamic> items;
  for (auto& f : filters) items.push_back(rt::Dynamic::fromObject(f));
  return rt::makeArray(std::move(items));
}

// Pixels of small pictures through each filter, worked out by hand: a box
// pass of radius r averages 2r + 1 pixels, passes repeat it, shadows and
// glows take the source's alpha, strength scales it, and the colour matrix
// works on unpremultiplied colour.
TEST(Filters, PixelsMatchHandComputedValues) {
  auto dot = picture(11, 5, 5, 2, 6, 3, 0xFFFFFFFF);            // one white pixel at (5, 2)
  auto block = picture(11, 9, 4, 3, 7, 6, 0xFFFF0000);          // red 3 x 3 at (4..6, 3..5)
  auto red = picture(11, 9, 2, 2, 3, 3, 0xFFFF0000);            // one red pixel at (2, 2)
  // One pixel for each question: opaque red, an opaque mix with three different channels,
  // half-transparent red and a fully transparent one.
  auto colours = std::make_shared<BitmapData>(4, 1, true, 0);
  colours->setPixel32(0, 0, 0xFFFF0000);
  colours->setPixel32(1, 0, 0xFF102030);
  colours->setPixel32(2, 0, 0x80FF0000);
  colours->setPixel32(3, 0, 0x00000000);
  // Four rows of five make red, green, blue and alpha in turn; the fifth number of a row is an
  // offset on the 0 to 255 scale. For 0xFF102030 the grey row gives 0.3 * 16 + 0.59 * 32 + 0.11 *
  // 48 = 28.96, so 29 or 0x1D in each colour channel.
  const std::vector<double> grey{0.3, 0.59, 0.11, 0, 0, 0.3, 0.59, 0.11, 0, 0, 0.3, 0.59, 0.11, 0, 0, 0, 0, 0, 1, 0};
  const std::vector<double> invert{-1, 0, 0, 0, 255, 0, -1, 0, 0, 255, 0, 0, -1, 0, 255, 0, 0, 0, 1, 0};
  const std::vector<double> offsets{1, 0, 0, 0, 100, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 255};
  struct Case {
    const char* what;
    BitmapDataPtr source;
    std::shared_ptr<BitmapFilter> filter;
    int x, y;
    std::uint32_t expected;  // unpremultiplied, as getPixel32 reads
  };
  // A blur of 2 has radius 1 and averages 3 pixels, so a lone opaque pixel leaves 255 / 3 = 85 or
  // 0x55, and a second pass gives 1/9 (0x1C), 2/9 (0x39) and 3/9 (0x55). A shadow of 4 at 45
  // degrees moves 2.83 each way, rounded to 3. The inner glow blurs what lies outside the shape:
  // at column 4 one pixel of three is outside, so a third of green covers red and leaves
  // 0xFFAA5500. The closing flags of GlowFilter are inner and knockout; in DropShadowFilter inner
  // comes first and hideObject last.
  const std::vector<Case> cases{
      {"blur 2 spreads a dot over 3 pixels", dot, std::make_shared<BlurFilter>(2, 0, 1), 4, 2, 0x55FFFFFF},
      {"blur 2 leaves the dot a third", dot, std::make_shared<BlurFilter>(2, 0, 1), 5, 2, 0x55FFFFFF},
      {"blur 2 reaches one pixel", dot, std::make_shared<BlurFilter>(2, 0, 1), 3, 2, 0x00000000},
      {"blur 2 is horizontal only", dot, std::make_shared<BlurFilter>(2, 0, 1), 5, 1, 0x00000000},
      {"two passes: 1/9 at two pixels", dot, std::make_shared<BlurFilter>(2, 0, 2), 3, 2, 0x1CFFFFFF},
      {"two passes: 2/9 at one pixel", dot, std::make_shared<BlurFilter>(2, 0, 2), 6, 2, 0x39FFFFFF},
      {"two passes: 3/9 at the dot", dot, std::make_shared<BlurFilter>(2, 0, 2), 5, 2, 0x55FFFFFF},
      {"blur 2 by 2: a ninth", dot, std::make_shared<BlurFilter>(2, 2, 1), 4, 1, 0x1CFFFFFF},
      {"blur below 2 changes nothing", dot, std::make_shared<BlurFilter>(1, 1, 3), 5, 2, 0xFFFFFFFF},
      {"quality 0 changes nothing", dot, std::make_shared<BlurFilter>(4, 4, 0), 5, 2, 0xFFFFFFFF},
      {"shadow at 0 degrees", red, std::make_shared<DropShadowFilter>(3, 0, 0x0000FF, 1, 0, 0), 5, 2, 0xFF0000FF},
      {"shadow keeps the object", red, std::make_shared<DropShadowFilter>(3, 0, 0x0000FF, 1, 0, 0), 2, 2, 0xFFFF0000},
      {"shadow at 90 degrees", red, std::make_shared<DropShadowFilter>(3, 90, 0x0000FF, 1, 0, 0), 2, 5, 0xFF0000FF},
      {"shadow 4 at 45 degrees lands 3, 3", red, std::make_shared<DropShadowFilter>(4, 45, 0x0000FF, 1, 0, 0), 5, 5,
       0xFF0000FF},
      {"shadow alpha", red, std::make_shared<DropShadowFilter>(3, 0, 0x0000FF, 0.5, 0, 0), 5, 2, 0x800000FF},
      {"hideObject hides the object", red,
       std::make_shared<DropShadowFilter>(3, 0, 0x0000FF, 1, 0, 0, 1, 1, false, false, true), 2, 2, 0x00000000},
      {"hideObject keeps the shadow", red,
       std::make_shared<DropShadowFilter>(3, 0, 0x0000FF, 1, 0, 0, 1, 1, false, false, true), 5, 2, 0xFF0000FF},
      {"outer glow: a third beside the edge", block, std::make_shared<GlowFilter>(0x00FF00, 1, 2, 0, 1), 3, 4,
       0x5500FF00},
      {"outer glow leaves the object", block, std::make_shared<GlowFilter>(0x00FF00, 1, 2, 0, 1), 4, 4, 0xFFFF0000},
      {"strength 2 doubles the glow", block, std::make_shared<GlowFilter>(0x00FF00, 1, 2, 0, 2), 3, 4, 0xAA00FF00},
      {"knockout cuts the object out", block,
       std::make_shared<GlowFilter>(0x00FF00, 1, 2, 0, 1, 1, false, true), 4, 4, 0x00000000},
      {"knockout keeps the glow", block, std::make_shared<GlowFilter>(0x00FF00, 1, 2, 0, 1, 1, false, true), 3, 4,
       0x5500FF00},
      {"inner glow at the edge, over the object", block,
       std::make_shared<GlowFilter>(0x00FF00, 1, 2, 0, 1, 1, true), 4, 4, 0xFFAA5500},
      {"inner glow leaves the middle", block, std::make_shared<GlowFilter>(0x00FF00, 1, 2, 0, 1, 1, true), 5, 4,
       0xFFFF0000},
      {"inner glow stays inside", block, std::make_shared<GlowFilter>(0x00FF00, 1, 2, 0, 1, 1, true), 3, 4,
       0x00000000},
      {"inner knockout: the glow alone", block,
       std::make_shared<GlowFilter>(0x00FF00, 1, 2, 0, 1, 1, true, true), 4, 4, 0x5500FF00},
      {"inner shadow from the left", block,
       std::make_shared<DropShadowFilter>(1, 0, 0x0000FF, 1, 0, 0, 1, 1, true), 4, 4, 0xFF0000FF},
      {"inner shadow leaves the far side", block,
       std::make_shared<DropShadowFilter>(1, 0, 0x0000FF, 1, 0, 0, 1, 1, true), 6, 4, 0xFFFF0000},
      {"greyscale", colours, std::make_shared<ColorMatrixFilter>(grey), 1, 0, 0xFF1D1D1D},
      {"red offset", colours, std::make_shared<ColorMatrixFilter>(offsets), 1, 0, 0xFF742030},
      {"alpha offset shows a transparent pixel", colours, std::make_shared<ColorMatrixFilter>(offsets), 3, 0,
       0xFF640000},
      {"inversion keeps alpha and works unpremultiplied", colours, std::make_shared<ColorMatrixFilter>(invert), 2, 0,
       0x8000FFFF},
      {"no matrix is the identity", colours, std::make_shared<ColorMatrixFilter>(), 1, 0, 0xFF102030},
  };
  // Each case filters afresh and a mismatch does not stop the loop, so one run names all the cases
  // that fail.
  for (const Case& c : cases) {
    auto out = filtered(c.source, c.filter);
    EXPECT_EQ(hex(out->getPixel32(c.x, c.y)), hex(c.expected)) << c.what;
  }
}

// Compares the rectangle that generateFilterRect returns, written as "x,y,width,height", with the
// 10 x 10 one it was given.
TEST(Filters, FilterRectsGrowByTheReachOfTheFilter) {
  auto b = std::make_shared<BitmapData>(10, 10, true, 0);
  auto rect = std::make_shared<Rectangle>(0, 0, 10, 10);
  auto grown = [&](const std::shared_ptr<BitmapFilter>& f) {
    // The cast to int drops any fraction, so these checks hold to whole pixels.
    auto r = b->generateFilterRect(rect, f);
    return std::to_string(int(r->x)) + "," + std::to_string(int(r->y)) + "," + std::to_string(int(r->width)) + "," +
           std::to_string(int(r->height));
  };
  // Blurs of 4 and 6 have radii 2 and 3, and two passes double the reach to 4 and 6 on each side:
  // 10 + 2 * 4 = 18 wide and 10 + 2 * 6 = 22 high. The shadow below spans 3 - 2 = 1 to 13 + 2 = 15
  // across; joined with the object's 0 to 10 that makes 0 to 15, while its height grows by 2 at
  // both ends.
  EXPECT_EQ(grown(std::make_shared<BlurFilter>(4, 6, 2)), "-4,-6,18,22");
  // Radius 2 of blur; the shadow moves 3 to the right.
  EXPECT_EQ(grown(std::make_shared<DropShadowFilter>(3, 0, 0, 1, 4, 4)), "0,-2,15,14");
  EXPECT_EQ(grown(std::make_shared<GlowFilter>(0, 1, 6, 6, 2, 1, true)), "0,0,10,10") << "inner glows stay inside";
  EXPECT_EQ(grown(std::make_shared<ColorMatrixFilter>()), "0,0,10,10");
}

TEST(Filters, AssignedFiltersAreCopiesAndOnlyFiltersCount) {
  auto s = std::make_shared<Sprite>();
  auto blur = std::make_shared<BlurFilter>(8, 8, 1);
  // A string and an object that is no filter are dropped without an error, so one item of three
  // remains.
  std::vector<rt::Dynamic> items{rt::Dynamic::fromObject(blur), rt::Dynamic("not a filter"),
                                 rt::Dynamic::fromObject(std::make_shared<Sprite>())};
  s->set_filters(rt::makeArray(std::move(items)));
  // Changing the original after the assignment must not reach the sprite, which still answers 8
  // below.
  blur->blurX = 30;
  rt::Dynamic got = s->get_filters();
  ASSERT_EQ(got.asArray()->items.size(), 1u);
  EXPECT_EQ(rt::Reflect::field(got.asArray()->items[0], "blurX").asFloat(), 8);
  // What the getter hands out is a copy too.
  rt::Reflect::setField(got.asArray()->items[0], "blurX", rt::Dynamic(2.0));
  EXPECT_EQ(rt::Reflect::field(s->get_filters().asArray()->items[0], "blurX").asFloat(), 8);
  // Null clears the list, and the getter then answers with an empty array, not with null.
  s->set_filters(rt::Dynamic());
  EXPECT_TRUE(s->get_filters().asArray()->items.empty());
}

// Filtered objects on the stage: drawn with their shadow, kept when only
// their shadow is on screen, and their filtered picture is reused until
// the object or its filters change.
TEST(Filters, StageDrawsFilteredObjectsAndTheirReach) {
  // The square covers columns 10 to 13, so its shadow, 6 to the right, covers 16 to 19. The pixels
  // read lie in the shadow (17), in the object (12) and past both (21); column 17 is first read
  // without the filter to show that it was white.
  auto stage = std::make_shared<Stage>(60, 30);
  stage->color = 0xFFFFFF;
  auto s = square(10, 8, 4, 0x000000);
  stage->addChild(s);
  EXPECT_EQ(hex(paintStage(*stage)->getPixel32(17, 9)), "FFFFFFFF");
  s->set_filters(list({std::make_shared<DropShadowFilter>(6, 0, 0xFF0000, 1, 0, 0)}));
  auto shot = paintStage(*stage);
  EXPECT_EQ(hex(shot->getPixel32(17, 9)), "FFFF0000") << "the shadow";
  EXPECT_EQ(hex(shot->getPixel32(12, 9)), "FF000000") << "the object over it";
  EXPECT_EQ(hex(shot->getPixel32(21, 9)), "FFFFFFFF") << "nothing past the shadow";

  // Off the stage to the left, the shadow still reaches in.
  auto off = square(-10, 20, 4, 0x000000);
  // The square covers columns -10 to -7, wholly off the stage. The shadow, 12 to the right, lands
  // on 2 to 5, so culling by the object's own bounds alone would lose it.
  off->set_filters(list({std::make_shared<DropShadowFilter>(12, 0, 0x0000FF, 1, 0, 0)}));
  stage->addChild(off);
  EXPECT_EQ(hex(paintStage(*stage)->getPixel32(3, 21)), "FF0000FF");

  // A glow around a square, and a blur: the edges soften.
  auto glow = square(40, 10, 6, 0x000000);
  glow->set_filters(list({std::make_shared<GlowFilter>(0x00FF00, 1, 4, 4, 1, 1)}));
  stage->addChild(glow);
  shot = paintStage(*stage);
  std::uint32_t beside = shot->getPixel(39, 13);
  // Column 39 is just left of the square, which starts at 40. Green laid over the white stage
  // lowers red and leaves green high, so comparing the two channels shows the glow without fixing
  // its exact strength.
  EXPECT_GT((beside >> 8) & 0xFF, (beside >> 16) & 0xFF) << hex(beside) << ": green beside the square";
  EXPECT_EQ(shot->getPixel(43, 13), 0x000000u);
}

TEST(Filters, FilteredPicturesAreCachedUntilSomethingChanges) {
  auto stage = std::make_shared<Stage>(64, 64);
  auto s = square(10, 10, 8, 0x3366CC);
  s->set_filters(list({std::make_shared<BlurFilter>(4, 4, 2)}));
  stage->addChild(s);
  // The steps build on one another: each is judged against the picture left by the paint before
  // it, so their order matters. Moving and fading reuse the filtered picture. Drawing, scaling, a
  // new child and assigning filters, even equal ones, make it stale.
  struct Step {
    const char* what;
    std::function<void()> change;
    int redraws;
  };
  const std::vector<Step> steps{
      {"first frame", [] {}, 1},
      {"nothing changed", [] {}, 0},
      {"moved", [&] { s->set_x(20); }, 0},
      {"faded", [&] { s->set_alpha(0.5); }, 0},
      {"redrawn", [&] { s->get_graphics()->drawRect(0, 0, 2, 2); }, 1},
      {"filters assigned again", [&] { s->set_filters(s->get_filters()); }, 1},
      {"scaled", [&] { s->set_scaleX(2); }, 1},
      {"child added", [&] { s->addChild(square(0, 0, 2, 0xFF0000)); }, 1},
      {"unchanged again", [] {}, 0},
  };
  for (const Step& step : steps) {
    step.change();
    // The count keeps running across paints, so the difference around a single paint is what
    // tells. It is read after the change, to count just the drawing that the paint does.
    std::uint64_t before = render::filteredDraws();
    paintStage(*stage);
    EXPECT_EQ(render::filteredDraws() - before, std::uint64_t(step.redraws)) << step.what;
  }
}

}  // namespace
