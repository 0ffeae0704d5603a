// A list of 10,000 rows on the headless window: building it, and the frames
// while it is scrolled by dragging and by the wheel (input, list handlers
// and the frame's drawing). Frame times come as mean and worst, and the
// frames over 16 ms and over 33 ms; the memory the list holds is the heap
// it added.
//   system_bench --benchmark_filter=List --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "env/Env.h"
#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "theme/Theme.h"
#include "ui/list/List.h"

namespace {

constexpr int ROWS = 10000;

// The list as the home screen fills it: a label per row, the row 2 mm
// taller than its label.
std::shared_ptr<ui::list::List> buildList() {
  auto list = std::make_shared<ui::list::List>();
  list->set_x(env::Env::mmToPixels(1));
  list->set_width(400);
  list->set_height(560);
  auto format = std::make_shared<nme::text::TextFormat>(env::Env::defaultSystemFontName, 14.0,
                                                        theme::Theme::LIST_TEXT_COLOR);
  for (int i = 0; i < ROWS; ++i) {
    auto label = std::make_shared<nme::text::TextField>();
    label->set_defaultTextFormat(format);
    label->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
    label->mouseEnabled = false;
    label->set_text("project_" + std::to_string(i) + ".lua");
    auto row = std::make_shared<ui::list::ListItem>(label);
    row->set_itemHeight(label->get_height() + env::Env::mmToPixels(2));
    row->data = rt::Dynamic(label->get_text());
    list->addItem(row);
  }
  return list;
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

void List_Build(benchmark::State& state) {
  env::Env::UNIT_TESTING = true;
  nme::app::Headless app(800, 600);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::size_t before = heapInUse();
    auto list = buildList();
    state.PauseTiming();
    bytes = heapInUse() - before;
    list->destroy();
    state.ResumeTiming();
  }
  state.counters["rows"] = ROWS;
  state.counters["MB"] = double(bytes) / (1 << 20);
}
BENCHMARK(List_Build)->Unit(benchmark::kMillisecond)->Iterations(3);

// One benchmark iteration is one frame: the input of that frame, then the
// frame. Dragging moves the pointer 6 pixels a frame, up and then back; the
// wheel turns one unit a frame.
void scrollFrames(benchmark::State& state, bool wheel) {
  env::Env::UNIT_TESTING = true;
  nme::app::Headless app(800, 600);
  auto list = buildList();
  app.stage()->addChild(list);
  app.stepFrames(2);
  double worst = 0, total = 0;
  int over16 = 0, over33 = 0, frames = 0;
  double y = 500;
  int direction = -1;
  if (!wheel) app.mouseDown(200, y);
  app.mouseMove(200, y);
  for (auto _ : state) {
    if (wheel) {
      app.wheel(direction);
    } else {
      y += direction * 6;
      if (y < 20 || y > 540) direction = -direction;
      app.mouseMove(200, y);
    }
    auto start = std::chrono::steady_clock::now();
    app.stepFrames(1);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, ms);
    total += ms;
    over16 += ms > 16;
    over33 += ms > 33;
    if (wheel && ++frames % 400 == 0) direction = -direction;
  }
  if (!wheel) app.mouseUp(200, y);
  state.counters["mean_ms"] = total / double(state.iterations());
  state.counters["worst_ms"] = worst;
  state.counters["over16"] = over16;
  state.counters["over33"] = over33;
  list->destroy();
}

void List_DragFrame(benchmark::State& state) { scrollFrames(state, false); }
void List_WheelFrame(benchmark::State& state) { scrollFrames(state, true); }
BENCHMARK(List_DragFrame)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(List_WheelFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
