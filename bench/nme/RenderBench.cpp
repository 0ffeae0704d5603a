// Frame costs of the cairo renderer: a display list of vector shapes against
// the same shapes drawn with cairo directly, and moving cached sprites.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "nme/display/Shape.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/render/Painter.h"

using namespace nme::display;

namespace {

constexpr int kWidth = 800, kHeight = 600, kShapes = 1000;

// One random shape. The kind picks the case in both drawSpec and drawRaw, so a change to a shape
// in one needs the same change in the other, or the comparison no longer holds. drawSpec ignores x
// and y and leaves placing to the display object; drawRaw translates by them itself.
struct Spec {
  int kind;
  double x, y, w, h;
  std::uint32_t color, color2;
};

std::vector<Spec> specs() {
  // The fixed seed gives each benchmark the same shapes on every call.
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> px(0, kWidth - 60), py(0, kHeight - 60), size(20, 60);
  std::uniform_int_distribution<std::uint32_t> col(0, 0xFFFFFF);
  std::vector<Spec> v;
  // Braced initialisers are evaluated left to right, so the random draws keep a defined order.
  // Kinds cycle 0 to 3, 250 shapes of each. With x below 740 and w below 60, a fill ends before
  // the right edge at 800.
  for (int i = 0; i < kShapes; ++i) v.push_back({i % 4, px(rng), py(rng), size(rng), size(rng), col(rng), col(rng)});
  return v;
}

void rgb(cairo_pattern_t* p, double offset, std::uint32_t c, double a) {
  // Cairo takes channels from 0 to 1: 0xFF8000 becomes 1.0, 128 / 255 = 0.502 and 0.
  cairo_pattern_add_color_stop_rgba(p, offset, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                    (c & 0xFF) / 255.0, a);
}
void rgb(cairo_t* cr, std::uint32_t c, double a) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, a);
}

// Draws around the local origin. The box spans the shape's width and height, and only the two
// gradient kinds use it.
void drawSpec(Graphics& g, const Spec& s) {
  auto box = std::make_shared<nme::geom::Matrix>();
  box->createGradientBox(s.w, s.h);
  switch (s.kind) {
    case 0:
      g.lineStyle(2, s.color2);
      g.beginFill(s.color, 0.8);
      g.drawRect(0, 0, s.w, s.h);
      break;
    case 1:
      // Ratios run from 0 to 255 here; drawRaw gives the same stops to cairo as offsets 0 and 1.
      g.beginGradientFill(GradientType::LINEAR, {s.color, s.color2}, {1, 1}, {0, 255}, box);
      g.drawCircle(s.w / 2, s.w / 2, s.w / 2);
      break;
    case 2:
      g.lineStyle(1, 0x000000);
      g.beginGradientFill(GradientType::RADIAL, {s.color, s.color2}, {1, 0.6}, {0, 255}, box);
      g.drawRoundRect(0, 0, s.w, s.h, 10);
      break;
    default:
      g.lineStyle(3, s.color2, 1, false, LineScaleMode::NORMAL, CapsStyle::ROUND, JointStyle::ROUND);
      g.beginFill(s.color);
      g.moveTo(0, s.h);
      g.curveTo(s.w / 2, -s.h / 2, s.w, s.h);
      g.lineTo(0, s.h);
      break;
  }
  g.endFill();
}

// The same shapes as cairo calls (the quadratic as its cubic).
void drawRaw(cairo_t* cr, const Spec& s) {
  // The save and the restore at the end keep the translation, and the round caps and joins of the
  // default case, from reaching the next shape.
  cairo_save(cr);
  cairo_translate(cr, s.x, s.y);
  auto gradientMatrix = [&](cairo_pattern_t* p) {
    cairo_matrix_t m;
    // This maps the gradient square of -819.2 to 819.2 onto the shape's box. For w = 40 the scale
    // is 40 / 1638.4, so -819.2 goes to -20 + 20 = 0 and 819.2 goes to 40. Cairo's pattern matrix
    // runs the other way, from user space to pattern space, hence the inversion. Sizes start at
    // 20, so the scale is never zero and the matrix can be inverted.
    cairo_matrix_init(&m, s.w / 1638.4, 0, 0, s.h / 1638.4, s.w / 2, s.h / 2);
    cairo_matrix_invert(&m);
    cairo_pattern_set_matrix(p, &m);
  };
  switch (s.kind) {
    case 0:
      cairo_rectangle(cr, 0, 0, s.w, s.h);
      rgb(cr, s.color, 0.8);
      // Preserving the path lets the stroke below reuse it; a plain fill would clear it.
      cairo_fill_preserve(cr);
      rgb(cr, s.color2, 1);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
      break;
    case 1: {
      cairo_arc(cr, s.w / 2, s.w / 2, s.w / 2, 0, 2 * M_PI);
      cairo_pattern_t* p = cairo_pattern_create_linear(-819.2, 0, 819.2, 0);
      rgb(p, 0, s.color, 1);
      rgb(p, 1, s.color2, 1);
      gradientMatrix(p);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      // The context holds its own reference to the source, so this drops only the local one.
      cairo_pattern_destroy(p);
      break;
    }
    case 2: {
      // Half of the 10 passed to drawRoundRect, which is the full width of the corner ellipse.
      double r = 5;
      cairo_new_sub_path(cr);
      // Each arc is joined to the previous one by a line that cairo adds, which makes three of the
      // straight sides; closing the path adds the top one.
      cairo_arc(cr, s.w - r, r, r, -M_PI / 2, 0);
      cairo_arc(cr, s.w - r, s.h - r, r, 0, M_PI / 2);
      cairo_arc(cr, r, s.h - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, r, r, r, M_PI, 1.5 * M_PI);
      cairo_close_path(cr);
      cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 819.2);
      rgb(p, 0, s.color, 1);
      rgb(p, 1, s.color2, 0.6);
      gradientMatrix(p);
      cairo_set_source(cr, p);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(p);
      rgb(cr, 0, 1);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    }
    default:
      cairo_move_to(cr, 0, s.h);
      // A quadratic's cubic controls lie two thirds of the way from each end to its control point.
      // From (0, h) towards (w / 2, -h / 2) that gives x = w / 3 and y = h - 2/3 * 1.5h = 0; the
      // other end gives 2w / 3 and 0.
      cairo_curve_to(cr, s.w / 3, s.h / 3 - s.h / 3, s.w * 2 / 3, 0, s.w, s.h);
      cairo_line_to(cr, 0, s.h);
      rgb(cr, s.color, 1);
      cairo_fill_preserve(cr);
      rgb(cr, s.color2, 1);
      cairo_set_line_width(cr, 3);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(cr);
      break;
  }
  cairo_restore(cr);
}

// Owns an image surface and a context on it. The surface must be declared first, since the
// context's initialiser uses it; the destructor releases them in reverse.
struct Target {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  ~Target() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

void BM_DisplayListShapes(benchmark::State& state) {
  auto stage = std::make_shared<Stage>(kWidth, kHeight);
  // The display list is built before the loop, so only rendering is timed.
  for (const Spec& s : specs()) {
    auto shape = std::make_shared<Shape>();
    drawSpec(*shape->get_graphics(), s);
    shape->set_x(s.x);
    shape->set_y(s.y);
    stage->addChild(shape);
  }
  Target t;
  for (auto _ : state) {
    nme::display::render::renderStage(*stage, t.cr);
    // Flushing completes any pending drawing, so it counts in this frame.
    cairo_surface_flush(t.surface);
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_RawCairoShapes(benchmark::State& state) {
  auto all = specs();
  Target t;
  for (auto _ : state) {
    // White covers the previous frame; otherwise the translucent fills would build up from frame
    // to frame.
    cairo_set_source_rgb(t.cr, 1, 1, 1);
    cairo_paint(t.cr);
    for (const Spec& s : all) drawRaw(t.cr, s);
    cairo_surface_flush(t.surface);
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

// 1,000 cached sprites, every one moved every frame.
void BM_MovingCachedSprites(benchmark::State& state) {
  auto stage = std::make_shared<Stage>(kWidth, kHeight);
  std::vector<SpritePtr> sprites;
  for (const Spec& s : specs()) {
    auto sprite = std::make_shared<Sprite>();
    drawSpec(*sprite->get_graphics(), s);
    sprite->set_x(s.x);
    sprite->set_y(s.y);
    sprite->set_cacheAsBitmap(true);
    stage->addChild(sprite);
    sprites.push_back(sprite);
  }
  Target t;
  nme::display::render::renderStage(*stage, t.cr);  // the caches fill on the first frame
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      auto& s = sprites[i];
      // The remainder wraps positions back to the left: 739 + 1.5 = 740.5 becomes 0.5. Vertically,
      // sprites move by 0, 1 or 2 pixels depending on their index, so a third of them move only
      // sideways.
      s->set_x(std::fmod(s->get_x() + 1.5, kWidth - 60));
      s->set_y(std::fmod(s->get_y() + (i % 3), kHeight - 60));
    }
    nme::display::render::renderStage(*stage, t.cr);
    cairo_surface_flush(t.surface);
  }
  // A rate counter divides the iterations by the elapsed time, which gives frames per second.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_DisplayListShapes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawCairoShapes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MovingCachedSprites)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
