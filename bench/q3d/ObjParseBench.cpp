// Parsing a generated OBJ of 1,000,000 triangles (a 1000 x 500 grid of
// quads with positions, texture coordinates and normals, each quad one
// face line) into its geometry and mesh; beside it, in the same run, an
// external importer's command line on the same file (`assimp info`, timed
// as a whole process, read and post-processing included) as an anchor.
// The ratio counter is this parser's time over the anchor's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "nme/Lib.h"
#include "q3d/loaders/parsers/OBJParser.h"

namespace {

constexpr int kW = 1000, kH = 500;  // quads: 2 triangles each

const std::string& objText() {
  static const std::string text = [] {
    std::string s;
    s.reserve(64u << 20);
    char line[128];
    for (int y = 0; y <= kH; ++y)
      for (int x = 0; x <= kW; ++x) {
        std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", x * 0.01, y * 0.01, 0.001 * ((x * 7 + y * 13) % 17));
        s += line;
      }
    for (int y = 0; y <= kH; ++y)
      for (int x = 0; x <= kW; ++x) {
        std::snprintf(line, sizeof line, "vt %.5f %.5f\n", double(x) / kW, double(y) / kH);
        s += line;
      }
    s += "vn 0 0 1\n";
    s += "g grid\n";
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        int a = y * (kW + 1) + x + 1, b = a + 1, c = a + kW + 2, d = a + kW + 1;
        std::snprintf(line, sizeof line, "f %d/%d/1 %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, b, b, c, c, d, d);
        s += line;
      }
    return s;
  }();
  return text;
}

std::string objPath() {
  static const std::string path = [] {
    auto p = std::filesystem::temp_directory_path() / "qn_bench_grid_1m.obj";
    std::ofstream(p, std::ios::binary) << objText();
    return p.string();
  }();
  return path;
}

// Seconds `assimp info` takes on the file; negative when it is not installed.
double anchorSeconds() {
  static const double seconds = [] {
    if (std::system("command -v assimp > /dev/null 2>&1") != 0) return -1.0;
    std::string cmd = "assimp info '" + objPath() + "' > /dev/null 2>&1";
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      if (std::system(cmd.c_str()) != 0) return -1.0;
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
  }();
  return seconds;
}

void BM_ObjParse1MTriangles(benchmark::State& state) {
  const std::string& text = objText();
  double anchor = anchorSeconds();
  std::size_t triangles = 0;
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto parser = std::make_shared<q3d::loaders::parsers::OBJParser>();
    parser->_data = rt::Dynamic(text);
    // One slice that never runs out of time: the parse itself, no timer waits.
    parser->_frameLimit = 0xFFFFFFFFu;
    parser->_lastFrameTime = static_cast<std::uint32_t>(nme::Lib::getTimer());
    triangles = 0;
    parser->addEventListener("meshComplete", [&](nme::events::Event&) { triangles = 1; });
    while (!parser->proceedParsing()) {
    }
    benchmark::DoNotOptimize(triangles);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["triangles"] = 2.0 * kW * kH;
  state.counters["bytes"] = static_cast<double>(text.size());
  if (anchor > 0) {
    state.counters["anchor_s"] = anchor;
    state.counters["ratio"] = total / static_cast<double>(state.iterations()) / anchor;
  }
}
BENCHMARK(BM_ObjParse1MTriangles)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
