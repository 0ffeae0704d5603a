// Decoding a typical photo (JPEG) and a typical interface image with alpha
// (PNG) into a bitmap, and encoding a bitmap back to each format.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "nme/display/BitmapData.h"

using nme::display::BitmapData;

namespace {

// Opening fails with an exception that names the image. The stream iterators copy each byte as it
// is, whitespace included, which formatted extraction would skip.
std::vector<std::uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(QN_FIXTURES_DIR) + "/images/bench/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing benchmark image " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void decodeFile(benchmark::State& state, const char* name) {
  // The file is read once, before the loop, so disk access is not timed.
  auto bytes = fixture(name);
  for (auto _ : state) {
    auto bmp = BitmapData::decode(bytes.data(), bytes.size());
    // Reading a pixel uses the decoded result, so the optimiser cannot drop the work.
    benchmark::DoNotOptimize(bmp->getPixel32(1, 1));
  }
  // The rate counts compressed input bytes, not pixels, so a JPEG and a PNG rate don't compare
  // directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_DecodeJpegPhoto640x480(benchmark::State& state) { decodeFile(state, "photo.jpg"); }
void BM_DecodePngAlpha256x256(benchmark::State& state) { decodeFile(state, "icon.png"); }

void encodeFile(benchmark::State& state, const char* name, const char* format) {
  auto bytes = fixture(name);
  // Decoding happens once here; the loop times encoding alone.
  auto bmp = BitmapData::decode(bytes.data(), bytes.size());
  std::size_t size = 0;
  for (auto _ : state) benchmark::DoNotOptimize(size = bmp->encodeBytes(format, 90).size());
  // A plain counter: it holds the size of the last encoding, not a sum over the iterations.
  state.counters["output_bytes"] = static_cast<double>(size);
}

void BM_EncodeJpegPhoto640x480(benchmark::State& state) { encodeFile(state, "photo.jpg", "jpg"); }
void BM_EncodePngAlpha256x256(benchmark::State& state) { encodeFile(state, "icon.png", "png"); }

}  // namespace

BENCHMARK(BM_DecodeJpegPhoto640x480);
BENCHMARK(BM_DecodePngAlpha256x256);
BENCHMARK(BM_EncodeJpegPhoto640x480);
BENCHMARK(BM_EncodePngAlpha256x256);
