// Parsing generated SVG path data and replaying it onto a platform Graphics.
//   system_bench --benchmark_filter=Gfx --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "format/gfx/GfxBytes.h"
#include "format/gfx/GfxGraphics.h"
#include "format/svg/PathParser.h"
#include "format/svg/RenderContext.h"
#include "nme/display/Graphics.h"

namespace {

// Path data of about `size` bytes mixing every command, absolute and relative,
// with the number forms icons use (signs as separators, exponents, commas).
std::string pathData(std::size_t size) {
  std::string s;
  // The size is checked before each block, so the last block can run past `size`. A block stays
  // under 200 characters, so the spare 200 keep the string from reallocating.
  s.reserve(size + 200);
  for (int i = 0; s.size() < size; ++i) {
    std::string n = std::to_string(i % 500);
    s += "M" + n + " 10.5";
    s += "L" + n + ",20-5.25 l3.5 4e1 H" + n + " v-12.75 h3 V7 ";
    // Signs double as separators here: c1-2 3-4 5-6 is one relative cubic with the six numbers 1,
    // -2, 3, -4, 5 and -6.
    s += "C10 20 30.5 40 " + n + " 60 c1-2 3-4 5-6 S7 8 9 10 s1 1 2 2 ";
    s += "Q5 5 10 " + n + " q1 1 2 2 T20 " + n + " t3 3 ";
    s += "a5 3 30 0 1 4.5 2 a2 2 0 1 0 4 0 z\n";
  }
  return s;
}

void Gfx_ParsePath(benchmark::State& state) {
  // The argument counts kilobytes: 256 << 10 asks for 262,144 bytes. The data is built before the
  // loop and stays out of the timing.
  std::string data = pathData(static_cast<std::size_t>(state.range(0)) << 10);
  format::svg::PathParser parser;
  std::size_t segments = 0;
  for (auto _ : state) {
    auto result = parser.parse(data, false);
    segments = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  // N is the real length, not the argument, because the data ends on a whole block and may be a
  // little longer than asked.
  state.SetComplexityN(static_cast<int64_t>(data.size()));
  state.counters["segments"] = static_cast<double>(segments);
}
// 256 KB to 4 MB: the fitted complexity shows the parse is linear.
BENCHMARK(Gfx_ParsePath)
    ->RangeMultiplier(2)
    ->Range(256, 4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void Gfx_ParseAndReplayToGraphics(benchmark::State& state) {
  std::string data = pathData(1 << 20);
  format::svg::PathParser parser;
  // Halves the coordinates, then shifts them by 10, so the point (100, 20) lands on (60, 20).
  auto matrix = std::make_shared<nme::geom::Matrix>(0.5, 0, 0, 0.5, 10, 10);
  for (auto _ : state) {
    // A new Graphics each turn, otherwise the items of earlier turns would pile up in it.
    auto graphics = std::make_shared<nme::display::Graphics>();
    format::gfx::GfxGraphics sink(graphics);
    format::svg::RenderContext context(matrix);
    sink.beginFill(0x336699, 1);
    // Parsing stands inside the loop, so the time covers both the parse and the replay. The parsed
    // list lives until the inner loop ends.
    for (auto& seg : parser.parse(data, true)) seg->toGfx(sink, context);
    sink.endFill();
    benchmark::DoNotOptimize(graphics->nmeItems().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(Gfx_ParseAndReplayToGraphics)->Unit(benchmark::kMillisecond);

void Gfx_RecordTextAndReplay(benchmark::State& state) {
  std::string data = pathData(1 << 20);
  format::svg::PathParser parser;
  // Parsed once, outside the timing; the loop replays the same segments each turn into a new
  // recorder with a new context.
  auto segments = parser.parse(data, true);
  auto matrix = std::make_shared<nme::geom::Matrix>();
  for (auto _ : state) {
    format::gfx::GfxBytes bytes;
    format::svg::RenderContext context(matrix);
    for (auto& seg : segments) seg->toGfx(bytes, context);
    bytes.eof();
    std::string text = bytes.toString();
    auto graphics = std::make_shared<nme::display::Graphics>();
    // The path goes the whole way round: segments to bytes, bytes to text, text back to a
    // recording, and that one played onto a Graphics.
    format::gfx::GfxBytes::fromString(text)->iterate(std::make_shared<format::gfx::GfxGraphics>(graphics));
    benchmark::DoNotOptimize(graphics->nmeItems().size());
  }
}
BENCHMARK(Gfx_RecordTextAndReplay)->Unit(benchmark::kMillisecond);

}  // namespace
