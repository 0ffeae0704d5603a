// The main loop's own cost per frame on the headless window: enterFrame,
// the 2D pass of an empty stage, and the compositing into the window image;
// and the cost of a frame in which nothing changed (nothing is painted).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "nme/utils/Timer.h"

namespace {

void BM_EmptyFrame(benchmark::State& state) {
  nme::app::Headless app(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 60);
  auto stage = app.stage();
  for (auto _ : state) {
    stage->color ^= 1;  // a change, so that the frame is painted
    app.stepFrames(1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyFrame)->Args({800, 600})->Args({1920, 1080});

void BM_IdleFrame(benchmark::State& state) {
  nme::app::Headless app(800, 600, 60);
  app.stepFrames(2);
  for (auto _ : state) app.stepFrames(1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleFrame);

// A frame with many running timers, each ticking once per frame.
void BM_FrameWithTimers(benchmark::State& state) {
  nme::app::Headless app(800, 600, 60);
  std::vector<std::shared_ptr<nme::utils::Timer>> timers;
  for (int i = 0; i < state.range(0); ++i) {
    timers.push_back(std::make_shared<nme::utils::Timer>(1000.0 / 60));
    timers.back()->start();
  }
  for (auto _ : state) app.stepFrames(1);
  for (auto& t : timers) t->stop();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithTimers)->Arg(10)->Arg(1000);

}  // namespace
