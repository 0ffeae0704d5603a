// Frame costs of filtered sprites: 100 blurred 64 x 64 sprites standing
// still and moving every frame, beside the same frames without the filter,
// and the worst case of a filter assigned anew every frame.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/render/Painter.h"
#include "nme/filters/BlurFilter.h"
#include "rt/Array.h"

using namespace nme::display;

namespace {

constexpr int kWidth = 800, kHeight = 600, kSprites = 100;

// The surface must be declared before the context: members are initialised in declaration order,
// and the context is created from the surface. The destructor releases them in the reverse order.
struct Target {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  ~Target() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// Each call builds a new filter in a new array, so no two sprites share one and a repeated
// assignment never passes the same object again.
rt::Dynamic blur() {
  return rt::makeArray({rt::Dynamic::fromObject(std::make_shared<nme::filters::BlurFilter>(8, 8, 2))});
}

// The vector holds the same sprites as the stage, so moving or refiltering them needs no walk
// through the display list.
struct Scene {
  StagePtr stage = std::make_shared<Stage>(kWidth, kHeight);
  std::vector<SpritePtr> sprites;
  explicit Scene(bool filtered) {
    // The fixed seed gives the filtered and the plain scene the same positions and colours, so
    // their frame times differ by the filter and not by the layout.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> px(0, kWidth - 64), py(0, kHeight - 64);
    std::uniform_int_distribution<std::uint32_t> col(0, 0xFFFFFF);
    for (int i = 0; i < kSprites; ++i) {
      auto s = std::make_shared<Sprite>();
      auto g = s->get_graphics();
      g->beginFill(col(rng), 1);
      g->drawRoundRect(0, 0, 64, 64, 16);
      g->beginFill(col(rng), 1);
      g->drawCircle(32, 32, 20);
      s->set_x(px(rng));
      s->set_y(py(rng));
      if (filtered) s->set_filters(blur());
      stage->addChild(s);
      sprites.push_back(s);
    }
  }
  // Positions wrap so that sprites stay on the stage: with a limit of 800 - 64 = 736, an x of 735
  // goes to 736.5 and comes back as 0.5. The vertical step is 0, 1 or 2 by index, so sprites 0, 3,
  // 6 and so on move only sideways.
  void move() {
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      auto& s = sprites[i];
      s->set_x(std::fmod(s->get_x() + 1.5, kWidth - 64));
      s->set_y(std::fmod(s->get_y() + double(i % 3), kHeight - 64));
    }
  }
};

void frames(benchmark::State& state, bool filtered, bool moving, bool refilter = false) {
  Scene scene(filtered);
  Target t;
  render::renderStage(*scene.stage, t.cr);  // filtered pictures fill their caches on the first frame
  for (auto _ : state) {
    if (moving) scene.move();
    if (refilter)
      for (auto& s : scene.sprites) s->set_filters(blur());
    render::renderStage(*scene.stage, t.cr);
    // Completes any drawing cairo still has pending, so that its cost falls within the frame that
    // caused it.
    cairo_surface_flush(t.surface);
  }
  // Counts sprites, not frames: 10 iterations report 1,000 items.
  state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_StaticBlurredSprites(benchmark::State& state) { frames(state, true, false); }
void BM_StaticPlainSprites(benchmark::State& state) { frames(state, false, false); }
void BM_MovingBlurredSprites(benchmark::State& state) { frames(state, true, true); }
void BM_MovingPlainSprites(benchmark::State& state) { frames(state, false, true); }
// Every filter assigned again every frame: every sprite is blurred anew.
void BM_ReblurredSprites(benchmark::State& state) { frames(state, true, true, true); }

}  // namespace

BENCHMARK(BM_StaticBlurredSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticPlainSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingBlurredSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingPlainSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReblurredSprites)->Unit(benchmark::kMillisecond);
