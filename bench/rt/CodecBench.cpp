// Regular expressions, Base64, zlib and UTF-8 counting over generated text.
//   rt_bench --benchmark_filter='EReg|Base64|Zlib|Utf8'

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rt/Base64.h"
#include "rt/EReg.h"
#include "rt/Utf8.h"
#include "rt/Zlib.h"

namespace {

// About 1 MB of Lua-like source with some text beyond ASCII.
const std::string& source() {
  // The size is tested before each record is added, so the text ends on a whole record and passes
  // 1 MiB by less than one record. The \xc3\xa9 pair is one two-byte UTF-8 character.
  static const std::string text = [] {
    std::string s;
    for (int i = 0; s.size() < 1024 * 1024; ++i)
      s += "local value" + std::to_string(i) + " = \"caf\xc3\xa9 " + std::to_string(i * 7) +
           "\" -- note\nif value then return value + 1.5 end\n";
    return s;
  }();
  return text;
}

// Calling source() twice is valid because it returns a reference to one static string; both
// iterators must come from the same object.
std::vector<uint8_t> sourceBytes() { return std::vector<uint8_t>(source().begin(), source().end()); }

void EReg_TokenScan(benchmark::State& state) {
  // The shape of an editor's highlighting pattern: alternatives tried at every token.
  rt::EReg tokens("--[^\\n]*|\"(?:[^\"\\\\]|\\\\.)*\"|\\b(?:local|if|then|return|end)\\b|\\d+(?:\\.\\d+)?", "g");
  // One generated record holds nine matches: local, the digits at the end of the value name, the
  // quoted string, the comment, if, then, return, 1.5 and end. The digits match inside a name
  // because the number alternative has no word boundary.
  for (auto _ : state) {
    int count = 0;
    tokens.map(source(), [&](rt::EReg&) {
      ++count;
      return std::string();
    });
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source().size()));
}
BENCHMARK(EReg_TokenScan)->Unit(benchmark::kMillisecond);

void EReg_SplitLines(benchmark::State& state) {
  rt::EReg lines("\\r?\\n", "g");
  for (auto _ : state) benchmark::DoNotOptimize(lines.split(source()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source().size()));
}
BENCHMARK(EReg_SplitLines)->Unit(benchmark::kMillisecond);

void Base64_EncodeDecode(benchmark::State& state) {
  std::vector<uint8_t> bytes = sourceBytes();
  // Times both directions together, while the rate below counts the input bytes once. The byte
  // copy is made before the loop.
  for (auto _ : state) benchmark::DoNotOptimize(rt::Base64::decode(rt::Base64::encode(bytes)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(Base64_EncodeDecode)->Unit(benchmark::kMillisecond);

void Zlib_CompressUncompress(benchmark::State& state) {
  std::vector<uint8_t> bytes = sourceBytes();
  // The input repeats the same two lines with different numbers, so it compresses far better than
  // varied data would.
  for (auto _ : state) benchmark::DoNotOptimize(rt::Zlib::uncompress(rt::Zlib::compress(bytes)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(Zlib_CompressUncompress)->Unit(benchmark::kMillisecond);

void Utf8_Length(benchmark::State& state) {
  // The rate is in bytes, not characters; each record has one byte more than it has characters.
  for (auto _ : state) benchmark::DoNotOptimize(rt::Utf8::length(source()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source().size()));
}
BENCHMARK(Utf8_Length)->Unit(benchmark::kMillisecond);

}  // namespace
