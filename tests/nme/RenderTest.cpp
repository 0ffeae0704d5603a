#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>

#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/render/Painter.h"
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
