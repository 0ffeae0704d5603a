#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/render/FramePainter.h"
#include "nme/display/render/Painter.h"
#include "nme/backend/window/SoftwareCompositor.h"
#include "support/ImageCompare.h"

using namespace nme::display;
using nme::geom::Matrix;
using nme::geom::Rectangle;

namespace {

BitmapDataPtr paintStage(Stage& stage) {
  auto out = std::make_shared<BitmapData>(stage.get_stageWidth(), stage.get_stageHeight(), true, 0);
  nme::backend::MutablePixelView p = out->nmePixels();
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(p.data),
                                                                 CAIRO_FORMAT_ARGB32, p.width, p.height, p.stride);
  cairo_t* cr = cairo_create(surface);
  nme::display::render::renderStage(stage, cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  out->nmeChanged();
  return out;
}

BitmapDataPtr checker(int size, int cell) {
  auto b = std::make_shared<BitmapData>(size, size, true, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) b->setPixel32(x, y, ((x / cell + y / cell) % 2) ? 0xFF2050C0u : 0xFFF0E040u);
  return b;
}

SpritePtr rect(double x, double y, double w, double h, std::uint32_t color, double alpha = 1) {
  auto s = std::make_shared<Sprite>();
  s->get_graphics()->beginFill(color, alpha);
  s->get_graphics()->drawRect(0, 0, w, h);
  s->set_x(x);
  s->set_y(y);
  return s;
}

// Every drawing feature but text, in one frame.
StagePtr referenceScene() {
  auto stage = std::make_shared<Stage>(320, 240);
  stage->color = 0xF4F4F4;

  auto gradients = std::make_shared<Shape>();
  auto g = gradients->get_graphics();
  auto m = std::make_shared<Matrix>();
  m->createGradientBox(140, 60, M_PI / 6, 10, 10);
  g->beginGradientFill(GradientType::LINEAR, {0xFF0000, 0x00FF00, 0x0000FF}, {1, 0.8, 1}, {0, 128, 255}, m);
  g->drawRoundRect(10, 10, 140, 60, 24);
  g->endFill();
  auto r = std::make_shared<Matrix>();
  r->createGradientBox(80, 80, 0, 170, 5);
  g->beginGradientFill(GradientType::RADIAL, {0xFFFFFF, 0xFF8800, 0x440000}, {1, 1, 1}, {0, 160, 255}, r,
                       SpreadMethod::REFLECT, InterpolationMethod::RGB, 0.6);
  g->drawCircle(210, 45, 40);
  g->endFill();
  stage->addChild(gradients);

  auto curves = std::make_shared<Shape>();
  auto c = curves->get_graphics();
  c->lineStyle(6, 0x3030A0, 1, false, LineScaleMode::NORMAL, CapsStyle::ROUND, JointStyle::MITER, 3);
  c->beginFill(0xFFCC00, 0.7);
  c->moveTo(10, 150);
  c->curveTo(50, 90, 90, 150);
  c->cubicCurveTo(110, 190, 40, 220, 10, 150);
  c->endFill();
  c->lineStyle(3, 0xC02020, 1, false, LineScaleMode::NORMAL, CapsStyle::SQUARE, JointStyle::BEVEL);
  c->moveTo(100, 100);
  c->lineTo(140, 130);
  c->lineTo(100, 160);
  c->lineStyle();
  // Even-odd: a frame with a hole.
  c->beginFill(0x208020);
  c->drawRect(150, 95, 60, 60);
  c->drawEllipse(165, 110, 30, 30);
  c->endFill();
  stage->addChild(curves);

  auto tiles = std::make_shared<Sprite>();
  auto t = tiles->get_graphics();
  auto bm = std::make_shared<Matrix>();
  bm->rotate(M_PI / 8);
  t->beginBitmapFill(checker(16, 4), bm, true, false);
  t->drawRect(0, 0, 80, 70);
  t->endFill();
  tiles->set_x(225);
  tiles->set_y(95);
  stage->addChild(tiles);

  // A rotated, scaled, half transparent container of overlapping children.
  auto group = std::make_shared<Sprite>();
  group->set_x(80);
  group->set_y(200);
  group->set_rotation(-10);
  group->set_scaleX(1.5);
  group->set_alpha(0.6);
  group->addChild(rect(0, 0, 40, 25, 0xAA00AA));
  group->addChild(rect(20, 10, 40, 25, 0x00AAAA));
  stage->addChild(group);

  // Clipped by a scroll rectangle and by a mask.
  auto clipped = rect(0, 0, 60, 60, 0x805020);
  clipped->get_graphics()->beginFill(0xFFFFFF);
  clipped->get_graphics()->drawCircle(30, 30, 12);
  clipped->set_x(170);
  clipped->set_y(175);
  clipped->set_scrollRect(std::make_shared<Rectangle>(10, 10, 40, 40));
  stage->addChild(clipped);
  auto masked = rect(230, 175, 70, 50, 0x3366FF);
  auto mask = std::make_shared<Shape>();
  mask->get_graphics()->beginFill(0);
  mask->get_graphics()->drawCircle(265, 200, 24);
  stage->addChild(mask);
  masked->set_mask(mask);
  stage->addChild(masked);
  return stage;
}

}  // namespace

TEST(Render, ReferenceSceneMatchesItsFixture) {
  auto stage = referenceScene();
  auto image = paintStage(*stage);
  EXPECT_TRUE(qntest::matchesFixture(*image, "nme/reference-scene.png"));
}

TEST(Render, PaintsFillsAlphaClipsAndMasks) {
  auto stage = std::make_shared<Stage>(100, 100);
  stage->color = 0xFFFFFF;
  stage->addChild(rect(0, 0, 50, 50, 0xFF0000));
  stage->addChild(rect(50, 0, 50, 50, 0x0000FF, 0.5));
  auto clipped = rect(0, 50, 100, 50, 0x00FF00);
  clipped->set_scrollRect(std::make_shared<Rectangle>(0, 0, 20, 20));
  stage->addChild(clipped);
  auto masked = rect(50, 50, 50, 50, 0x000000);
  auto m = std::make_shared<Shape>();
  m->get_graphics()->beginFill(0);
  m->get_graphics()->drawRect(90, 90, 10, 10);
  masked->set_mask(m);
  stage->addChild(masked);
  auto img = paintStage(*stage);
  EXPECT_EQ(img->getPixel32(25, 25), 0xFFFF0000u);
  std::uint32_t half = img->getPixel32(75, 25);
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 255, 1);
  EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 127, 2);
  EXPECT_EQ(img->getPixel32(10, 60), 0xFF00FF00u);  // inside the scroll rectangle
  EXPECT_EQ(img->getPixel32(30, 60), 0xFFFFFFFFu);  // outside it
  EXPECT_EQ(img->getPixel32(95, 95), 0xFF000000u);  // inside the mask
  EXPECT_EQ(img->getPixel32(60, 60), 0xFFFFFFFFu);  // masked away
  EXPECT_FALSE(m->get_visible() == false);          // the mask is not drawn, yet not hidden
}

// Boxes drawn as drawRect draws them and, for the reference, as the same
// outline with one more point on the top edge, which the painter fills
// through the general path: both scenes must come out alike, at fractional
// and whole-pixel positions, scaled and flipped, faded, tinted, clipped, in
// groups and in cached bitmaps, in turn with what only cairo draws, on the
// stage and drawn into a bitmap.
TEST(Render, BoxesLookLikeTheSameOutlineFilledAsAPath) {
  auto box = [](bool asPath, double x, double y, double w, double h, std::uint32_t color, double alpha) {
    auto s = std::make_shared<Sprite>();
    auto g = s->get_graphics();
    g->beginFill(color, alpha);
    if (asPath) {
      g->moveTo(0, 0);
      g->lineTo(w / 2, 0);
      g->lineTo(w, 0);
      g->lineTo(w, h);
      g->lineTo(0, h);
      g->lineTo(0, 0);
    } else {
      g->drawRect(0, 0, w, h);
    }
    g->endFill();
    s->set_x(x);
    s->set_y(y);
    return s;
  };
  auto scene = [&](bool asPath) {
    auto stage = std::make_shared<Stage>(160, 120);
    stage->color = 0xF0F0F0;
    for (int i = 0; i < 12; ++i)
      stage->addChild(box(asPath, 3.3 + i * 11.7, 2.6 + i * 0.37, 9.4, 7.25, 0x10 * i << 16 | 0x2040C0, 1));
    auto faded = box(asPath, 10.5, 20.25, 30.5, 12.75, 0xC03020, 0.6);
    faded->set_alpha(0.7);
    stage->addChild(faded);
    auto scaled = box(asPath, 60.2, 20.7, 10, 8, 0x208040, 1);
    scaled->set_scaleX(-1.5);
    scaled->set_scaleY(2.25);
    stage->addChild(scaled);
    auto tinted = box(asPath, 80.4, 22.1, 20, 15, 0x808080, 1);
    tinted->nmeSetColorTransform(nme::geom::ColorTransform(1, 0.5, 0.25, 1, 30, 0, 0, 0));
    stage->addChild(tinted);
    auto turned = box(asPath, 120.5, 20.5, 20, 10, 0x4060A0, 1);
    turned->set_rotation(30);
    stage->addChild(turned);
    auto clipped = std::make_shared<Sprite>();
    clipped->set_x(5.5);
    clipped->set_y(50.25);
    clipped->set_scrollRect(std::make_shared<Rectangle>(3.5, 2.25, 40, 30));
    for (int i = 0; i < 4; ++i) clipped->addChild(box(asPath, i * 12.3 - 4.1, i * 8.6 - 3.3, 14.2, 11.1, 0x903060, 0.8));
    stage->addChild(clipped);
    auto grouped = std::make_shared<Sprite>();
    grouped->set_blendMode(BlendMode::MULTIPLY);
    grouped->addChild(box(asPath, 55.7, 55.3, 30.1, 20.6, 0x60A0E0, 1));
    grouped->addChild(box(asPath, 70.2, 62.9, 25.4, 22.2, 0xE0A060, 0.5));
    stage->addChild(grouped);
    auto cached = std::make_shared<Sprite>();
    cached->set_cacheAsBitmap(true);
    cached->addChild(box(asPath, 100.6, 60.4, 25.3, 18.8, 0x30B0B0, 1));
    cached->addChild(box(asPath, 112.1, 70.9, 1.3, 30.6, 0x000000, 1));  // thinner than a pixel
    stage->addChild(cached);
    stage->addChild(box(asPath, 150.5, 110.5, 40, 40, 0xFF00FF, 1));  // reaches past the stage
    stage->addChild(box(asPath, 2, 100, 12, 9, 0x1080F0, 1));            // on whole pixels
    stage->addChild(box(asPath, 16, 100, 12, 9, 0x1080F0, 0.5));
    stage->addChild(box(asPath, 150, 60, 20, 30, 0x40C040, 1));          // whole, past the edge
    // Boxes under and over a turned one, which cairo fills.
    stage->addChild(box(asPath, 30.4, 95.6, 20, 14, 0xD02090, 1));
    auto over = box(asPath, 40.5, 92.5, 18, 12, 0x2090D0, 0.8);
    over->set_rotation(20);
    stage->addChild(over);
    stage->addChild(box(asPath, 48.3, 100.2, 12.5, 10.5, 0xE0E020, 0.9));
    return stage;
  };
  auto boxes = paintStage(*scene(false));
  auto paths = paintStage(*scene(true));
  qntest::ImageDiff d = qntest::compareImages(*boxes, *paths, 3);
  EXPECT_EQ(d.pixelsOver, 0) << d.describe();
  EXPECT_EQ(boxes->getPixel32(2, 100), 0xFF1080F0u);
  EXPECT_EQ(boxes->getPixel32(13, 108), 0xFF1080F0u);
  EXPECT_EQ(boxes->getPixel32(14, 104), 0xFFF0F0F0u);
  EXPECT_EQ(boxes->getPixel32(1, 104), 0xFFF0F0F0u);
  EXPECT_EQ(boxes->getPixel32(2, 109), 0xFFF0F0F0u);
  // The same scenes drawn into bitmaps, moved and under a clip (over the
  // stage colour: edges over nothing show coverage alone, where cairo's
  // sampled edges stray further).
  auto drawn = [&](bool asPath) {
    auto b = std::make_shared<BitmapData>(150, 110, true, 0xFFF0F0F0);
    b->draw(rt::Dynamic::fromObject(scene(asPath)), std::make_shared<nme::geom::Matrix>(1, 0, 0, 1, -5, -3),
            nullptr, BlendMode::NORMAL, std::make_shared<Rectangle>(4.5, 3.5, 120, 90));
    return b;
  };
  qntest::ImageDiff dd = qntest::compareImages(*drawn(false), *drawn(true), 3);
  EXPECT_EQ(dd.pixelsOver, 0) << dd.describe();
  // And they land where they should: inside, outside and on a half-covered
  // edge of the first box (x from 3.3 to 12.7).
  EXPECT_EQ(boxes->getPixel32(8, 6), 0xFF2040C0u);
  EXPECT_EQ(boxes->getPixel32(1, 6), 0xFFF0F0F0u);
  std::uint32_t edge = boxes->getPixel32(3, 6);  // 70% covered
  EXPECT_NEAR(static_cast<int>(edge & 0xFF), 0xC0 * 0.7 + 0xF0 * 0.3, 3);
}

TEST(Render, CachedBitmapsLookLikeDirectDrawingAndFollowChanges) {
  auto build = [](bool cache) {
    auto stage = std::make_shared<Stage>(120, 80);
    auto s = std::make_shared<Sprite>();
    auto g = s->get_graphics();
    g->lineStyle(2, 0x202020);
    g->beginFill(0x44AA44);
    g->drawCircle(20, 20, 18);
    g->endFill();
    s->addChild(rect(30, 10, 20, 20, 0xAA4444));
    s->set_x(10);
    s->set_y(12);
    s->set_cacheAsBitmap(cache);
    stage->addChild(s);
    return std::make_pair(stage, s);
  };
  auto [direct, ds] = build(false);
  auto [cached, cs] = build(true);
  auto d = qntest::compareImages(*paintStage(*direct), *paintStage(*cached), 4);
  EXPECT_EQ(d.pixelsOver, 0) << d.describe();
  // Moving keeps the cache; a change inside it redraws it.
  for (auto* s : {ds.get(), cs.get()}) {
    s->set_x(40);
    std::static_pointer_cast<Sprite>(s->getChildAt(0))->get_graphics()->beginFill(0x0000FF);
    std::static_pointer_cast<Sprite>(s->getChildAt(0))->get_graphics()->drawRect(0, 0, 5, 5);
  }
  d = qntest::compareImages(*paintStage(*direct), *paintStage(*cached), 4);
  EXPECT_EQ(d.pixelsOver, 0) << d.describe();
}

TEST(Render, BitmapsDrawIntoBitmapsAndBlendModesApply) {
  auto src = std::make_shared<Shape>();
  src->get_graphics()->beginFill(0xFF0000);
  src->get_graphics()->drawRect(0, 0, 10, 10);
  src->set_x(500);  // the source's own transform does not count
  auto target = std::make_shared<BitmapData>(20, 20, true, 0);
  target->draw(rt::Dynamic(src), std::make_shared<Matrix>(1, 0, 0, 1, 5, 5));
  EXPECT_EQ(target->getPixel32(7, 7), 0xFFFF0000u);
  EXPECT_EQ(target->getPixel32(2, 2), 0u);

  auto stage = std::make_shared<Stage>(20, 20);
  stage->color = 0x000080;
  auto add = rect(0, 0, 20, 20, 0x800000);
  add->set_blendMode(BlendMode::ADD);
  stage->addChild(add);
  auto bmp = std::make_shared<Bitmap>(target);
  bmp->set_alpha(0.5);
  stage->addChild(bmp);
  auto img = paintStage(*stage);
  EXPECT_EQ(img->getPixel32(1, 1), 0xFF800080u);
  std::uint32_t p = img->getPixel32(7, 7);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), (0x80 + 0xFF) / 2, 2);
}

// A scaled bitmap paints exactly its bounds, smoothed or not: the edge
// samples clamp to the bitmap's own edge texels, not to transparency beyond.
// Drawn into a bitmap and painted on a stage alike.
TEST(Render, ScaledBitmapsPaintTheirBoundsOnlyWithOrWithoutSmoothing) {
  // Black on the left column, white on the right: smoothing shows in between.
  auto halves = std::make_shared<BitmapData>(2, 2, false, 0xFF000000);
  for (int y = 0; y < 2; ++y) halves->setPixel32(1, y, 0xFFFFFFFF);
  auto black = std::make_shared<BitmapData>(2, 2, false, 0xFF000000);
  for (bool smooth : {false, true}) {
    for (bool onStage : {false, true}) {
      SCOPED_TRACE(std::string(smooth ? "smoothed" : "plain") + (onStage ? " on a stage" : " drawn into a bitmap"));
      auto paint = [&](const BitmapDataPtr& data) {
        auto bmp = std::make_shared<Bitmap>(data, Bitmap::DEFAULT_PIXEL_SNAPPING, smooth);
        bmp->set_x(50);
        bmp->set_y(50);
        bmp->set_scaleX(10);
        bmp->set_scaleY(10);
        auto holder = std::make_shared<Sprite>();
        holder->addChild(bmp);
        if (onStage) {
          auto stage = std::make_shared<Stage>(100, 100);
          stage->color = 0xFFFFFF;
          stage->addChild(holder);
          return paintStage(*stage);
        }
        auto target = std::make_shared<BitmapData>(100, 100, false, 0xFFFFFFFF);
        target->draw(rt::Dynamic(holder));
        return target;
      };
      auto red = [](const BitmapDataPtr& img, int x, int y) { return static_cast<int>((img->getPixel32(x, y) >> 16) & 0xFF); };
      auto img = paint(black);
      std::vector<int> row, column, expected;
      for (int i = 44; i < 76; ++i) {
        row.push_back(red(img, i, 60));
        column.push_back(red(img, 60, i));
        expected.push_back(i >= 50 && i < 70 ? 0 : 255);
      }
      EXPECT_EQ(row, expected);
      EXPECT_EQ(column, expected);
      // Inside, the halves blend only when smoothed; their outer edges stay pure.
      auto split = paint(halves);
      EXPECT_EQ(red(split, 50, 60), 0);
      EXPECT_EQ(red(split, 69, 60), 255);
      EXPECT_EQ(red(split, 49, 60), 255);
      int middle = red(split, 59, 60);
      if (smooth) {
        EXPECT_GT(middle, 20);
        EXPECT_LT(middle, 235);
      } else {
        EXPECT_EQ(middle, 0);
      }
    }
  }
}

// A display list far deeper than the call stack would take one frame a
// level is drawn whole, on the stage and into a bitmap, through levels that
// draw into a group of their own (a blend mode), a cached bitmap and a
// scroll rectangle on the way down.
TEST(Render, DisplayListsTenThousandLevelsDeepAreDrawn) {
  constexpr int kDepth = 10000;
  auto stage = std::make_shared<Stage>(40, 40);
  stage->color = 0xFFFFFF;
  // Built from the inside out: each level is added once, not walked again.
  DisplayObjectPtr below = rect(10, 10, 10, 10, 0xFF0000);
  SpritePtr top;
  for (int level = kDepth - 1; level >= 0; --level) {
    top = std::make_shared<Sprite>();
    if (level == 3000) top->set_blendMode(BlendMode::MULTIPLY);
    if (level == 6000) top->set_cacheAsBitmap(true);
    if (level == 9000) top->set_scrollRect(std::make_shared<Rectangle>(0, 0, 40, 40));
    top->addChild(below);
    below = top;
  }
  stage->addChild(top);

  auto img = paintStage(*stage);
  EXPECT_EQ(img->getPixel32(15, 15), 0xFFFF0000u);
  EXPECT_EQ(img->getPixel32(5, 5), 0xFFFFFFFFu);

  auto target = std::make_shared<BitmapData>(40, 40, true, 0);
  target->draw(rt::Dynamic(top), std::make_shared<Matrix>(1, 0, 0, 1, 10, 0));
  EXPECT_EQ(target->getPixel32(25, 15), 0xFFFF0000u);
  EXPECT_EQ(target->getPixel32(15, 15), 0u);
}

// What frames keep from one to the next (the bounds of drawings, the mask,
// the opaque background) follows every change: the scene painted after each
// change looks like the same scene built afresh, and reads the same bounds.
TEST(Render, ScenesChangedStepByStepLookLikeTheSameScenesBuiltAfresh) {
  struct Scene {
    StagePtr stage = std::make_shared<Stage>(100, 80);
    SpritePtr holder = rect(10, 10, 40, 40, 0xFFFF00, 0.5);
    std::shared_ptr<Shape> child = std::make_shared<Shape>();
    std::shared_ptr<Shape> mask = std::make_shared<Shape>();
    Scene() {
      stage->color = 0xFFFFFF;
      child->get_graphics()->beginFill(0x0000FF);
      child->get_graphics()->drawRect(0, 0, 20, 20);
      holder->addChild(child);
      stage->addChild(holder);
      mask->get_graphics()->beginFill(0);
      mask->get_graphics()->drawRect(30, 30, 40, 40);  // off the list: it shows only as a mask
    }
  };
  std::vector<std::pair<const char*, std::function<void(Scene&)>>> steps = {
      {"opaque background set", [](Scene& s) { s.holder->set_opaqueBackground(rt::Dynamic(0x00FF00)); }},
      {"child redrawn larger",
       [](Scene& s) {
         s.child->get_graphics()->clear();
         s.child->get_graphics()->beginFill(0xFF0000);
         s.child->get_graphics()->drawRect(0, 0, 70, 30);
       }},
      {"mask set", [](Scene& s) { s.holder->set_mask(s.mask); }},
      {"child moved", [](Scene& s) { s.child->set_x(15); }},
      {"mask cleared", [](Scene& s) { s.holder->set_mask(nullptr); }},
      {"opaque background cleared", [](Scene& s) { s.holder->set_opaqueBackground(rt::Dynamic()); }},
      {"child cleared", [](Scene& s) { s.child->get_graphics()->clear(); }},
  };
  Scene kept;
  paintStage(*kept.stage);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].second(kept);
    Scene fresh;
    for (std::size_t j = 0; j <= i; ++j) steps[j].second(fresh);
    auto got = paintStage(*kept.stage), want = paintStage(*fresh.stage);
    auto diff = qntest::compareImages(*got, *want, 0);
    EXPECT_TRUE(diff.sameSize && diff.pixelsOver == 0) << "after " << steps[i].first << ": " << diff.describe();
    EXPECT_EQ(*kept.holder->getBounds(kept.stage), *fresh.holder->getBounds(fresh.stage)) << steps[i].first;
    std::uint32_t underHalfYellow = got->getPixel32(45, 45);
    if (i == 0) {  // the background shows under the half transparent drawing
      EXPECT_NEAR(double((underHalfYellow >> 16) & 0xFF), 127.5, 2);
      EXPECT_EQ((underHalfYellow >> 8) & 0xFF, 0xFFu);
    }
    if (i == 1) {
      EXPECT_EQ(*kept.holder->getBounds(kept.stage), Rectangle(10, 10, 70, 40));
    }
    if (i == 2) {
      EXPECT_EQ(got->getPixel32(20, 20), 0xFFFFFFFFu);  // masked away
    }
    if (i == 5) {  // white again under the drawing
      EXPECT_NEAR(double(underHalfYellow & 0xFF), 127.5, 1) << std::hex << underHalfYellow;
    }
  }
}

// A frame whose every pixel is opaque is copied into the window image
// instead of blended over the stage colour: the two must come out alike,
// for a plain scene, objects with an opaque background, and objects that
// erase what lies under them (which the window shows as the stage colour).
// A window larger than the stage shows the colour beyond it.
TEST(Render, OpaqueFramesCopiedIntoTheWindowLookLikeFramesBlendedOverTheColour) {
  using nme::backend::Frame;
  using nme::backend::SoftwareCompositor;
  auto windowPixel = [](const SoftwareCompositor& c, int x, int y) {
    cairo_surface_t* s = c.image();
    return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                  y * cairo_image_surface_get_stride(s))[x] &
           0xFFFFFFu;
  };
  struct Case {
    const char* name;
    BlendMode blend;
    bool background;
    double alpha;
    bool opaque;
  };
  for (const Case& c : {Case{"plain", BlendMode::NORMAL, false, 0.5, true},
                        Case{"opaque background", BlendMode::NORMAL, true, 0.5, true},
                        Case{"erase", BlendMode::ERASE, false, 1, false},
                        Case{"alpha", BlendMode::ALPHA, true, 0.5, false},
                        Case{"multiply", BlendMode::MULTIPLY, true, 0.5, true}}) {
    auto stage = std::make_shared<Stage>(60, 40);
    stage->color = 0x3366CC;
    stage->addChild(rect(5, 5, 30, 20, 0xFF0000));
    auto top = rect(20.5, 10.25, 30, 20, 0x00FF00, c.alpha);
    top->set_blendMode(c.blend);
    if (c.background) top->set_opaqueBackground(rt::Dynamic(0xFFFFFF));
    stage->addChild(top);
    nme::display::render::FramePainter painter;
    painter.paint(*stage, {});
    Frame frame = painter.frame(stage->color);
    EXPECT_EQ(frame.opaque, c.opaque) << c.name;
    // Painted into the window's own pixels, which still hold what they
    // showed before, the frame lies there and comes out the same; pixels of
    // another size are not painted into.
    std::vector<std::uint32_t> window(60 * 40, 0xDEADBEEF);
    nme::display::render::FramePainter inPlace;
    inPlace.paint(*stage, {}, nme::backend::MutablePixelView{window.data(), 60 * 4, 60, 40});
    Frame there = inPlace.frame(stage->color);
    EXPECT_EQ(there.pixels.data, window.data()) << c.name;
    EXPECT_EQ(there.opaque, frame.opaque) << c.name;
    int unlike = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) unlike += there.pixels.row(y)[x] != frame.pixels.row(y)[x];
    EXPECT_EQ(unlike, 0) << c.name;
    std::vector<std::uint32_t> wider(61 * 40);
    inPlace.paint(*stage, {}, nme::backend::MutablePixelView{wider.data(), 61 * 4, 61, 40});
    EXPECT_NE(inPlace.frame(stage->color).pixels.data, wider.data()) << c.name;
    for (int width : {60, 80}) {
      SoftwareCompositor copied, blended;
      copied.composite(frame, width, 50);
      Frame asBlended = frame;
      asBlended.opaque = false;
      blended.composite(asBlended, width, 50);
      int differing = 0;
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < width; ++x) differing += windowPixel(copied, x, y) != windowPixel(blended, x, y);
      EXPECT_EQ(differing, 0) << c.name << ", window " << width << " wide";
      EXPECT_EQ(windowPixel(copied, 10, 45), 0x3366CCu) << c.name;  // below the stage
      if (width > 60) {
        EXPECT_EQ(windowPixel(copied, 70, 10), 0x3366CCu) << c.name;
      }
      EXPECT_EQ(windowPixel(copied, 10, 10), 0xFF0000u) << c.name;
      if (c.blend == BlendMode::ERASE) {
        EXPECT_EQ(windowPixel(copied, 30, 20), 0x3366CCu) << c.name;
      }
    }
  }
}
