// Reading and writing a generated 10 MB JSON document with rt::Json, and the
// same document with nlohmann-json as a yardstick.
//   rt_bench --benchmark_filter=Json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "rt/Json.h"

namespace {

// Records shaped like cloud listings: numbers of both kinds, short and long
// strings with escapes and UTF-8, nested objects and arrays.
const std::string& document() {
  static const std::string text = [] {
    std::string s = "{\"cursor\":\"AAE2x\",\"has_more\":false,\"entries\":[";
    unsigned seed = 12345;
    // Unsigned arithmetic wraps on overflow by definition, and the seed is fixed, so repeated runs
    // of one build parse the same text.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; s.size() < 10 * 1024 * 1024; ++i) {
      if (i) s += ',';
      s += "{\".tag\":\"file\",\"id\":\"id:" + std::to_string(next() % 100000000) + "\"";
      s += ",\"name\":\"R\\u00e9sum\\u00e9 \\\"draft\\\" " + std::to_string(i) + ".txt\"";
      s += ",\"path_display\":\"/Projects/quarnel/samples/folder " + std::to_string(i % 97) +
           "/sub folder/file\xC3\xA9 " + std::to_string(i) + ".lua\"";
      // Values can exceed 2147483647, so this field does not fit a signed 32-bit integer.
      s += ",\"size\":" + std::to_string(next() % 5000000000u);
      s += ",\"rev\":" + std::to_string(next() % 1000);
      // std::to_string prints six decimals: a draw of 12345 becomes 12.345000.
      s += ",\"ratio\":" + std::to_string((next() % 100000) / 1000.0);
      s += ",\"is_downloadable\":true,\"deleted\":null";
      s += ",\"tags\":[\"lua\",\"script\",\"v" + std::to_string(i % 13) + "\"]";
      // The two closing braces end media_info and then the entry; the array and the root object
      // are closed after the loop.
      s += ",\"media_info\":{\"width\":" + std::to_string(next() % 4000) +
           ",\"height\":" + std::to_string(next() % 3000) + ",\"location\":[51.5074,-0.1278]}}";
    }
    s += "]}";
    return s;
  }();
  return text;
}

void BM_JsonParse_rt(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    // The value is destroyed at the end of each iteration, so the time covers building the tree
    // and freeing it. The nlohmann run is laid out the same way.
    rt::Dynamic v = rt::Json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonParse_nlohmann(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    nlohmann::json v = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonWrite_rt(benchmark::State& state) {
  const std::string& text = document();
  // Parsed once outside the loop, so only writing is timed.
  rt::Dynamic v = rt::Json::parse(text);
  for (auto _ : state) {
    std::string out = rt::Json::stringify(v);
    benchmark::DoNotOptimize(out);
  }
  // Counts the bytes of the source document, not of the output, which gives both writers the same
  // base for their rates.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonWrite_nlohmann(benchmark::State& state) {
  const std::string& text = document();
  nlohmann::json v = nlohmann::json::parse(text);
  for (auto _ : state) {
    std::string out = v.dump();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_JsonParse_rt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParse_nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWrite_rt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWrite_nlohmann)->Unit(benchmark::kMillisecond);
