#include "rt/Lzma.h"

#include <lzma.h>

#include <string>

#include "rt/Error.h"

namespace rt {

namespace {

// The decoder's memory limit: the dictionary of the presets (up to 64 MiB)
// and then some, so that a header asking for more is refused.
constexpr uint64_t kMemoryLimit = uint64_t(256) << 20;

std::string message(lzma_ret rc) {
  switch (rc) {
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_MEMLIMIT_ERROR: return "needs too much memory";
    case LZMA_FORMAT_ERROR: return "not an LZMA stream";
    case LZMA_OPTIONS_ERROR: return "unsupported options";
    case LZMA_DATA_ERROR: return "damaged data";
    case LZMA_BUF_ERROR: return "unexpected end";
    default: return "error " + std::to_string(static_cast<int>(rc));
  }
}

// Runs a coder over the whole input, feeding the output to `take`, which
// may refuse it by throwing.
template <class Take>
void run(lzma_stream& stream, std::span<const uint8_t> bytes, const char* what, Take take) {
  uint8_t chunk[65536];
  stream.next_in = bytes.data();
  stream.avail_in = bytes.size();
  for (;;) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
    take(chunk, sizeof chunk - stream.avail_out);
    if (rc == LZMA_STREAM_END) return;
    if (rc != LZMA_OK) throw Error(std::string(what) + message(rc));
  }
}

struct Coder {
  lzma_stream stream = LZMA_STREAM_INIT;
  ~Coder() { lzma_end(&stream); }
};

}  // namespace

std::vector<uint8_t> Lzma::compress(std::span<const uint8_t> bytes) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT)) throw Error(std::string("Compression failed"));
  Coder coder;
  if (lzma_alone_encoder(&coder.stream, &options) != LZMA_OK) throw Error(std::string("Compression failed"));
  std::vector<uint8_t> out;
  run(coder.stream, bytes, "Compression failed: ", [&out](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  return out;
}

std::vector<uint8_t> Lzma::uncompress(std::span<const uint8_t> bytes, size_t maxSize) {
  Coder coder;
  if (lzma_alone_decoder(&coder.stream, kMemoryLimit) != LZMA_OK) throw Error(std::string("Decompression failed"));
  std::vector<uint8_t> out;
  run(coder.stream, bytes, "Invalid compressed data: ", [&out, maxSize](const uint8_t* p, size_t n) {
    if (n > maxSize - out.size()) throw Error("Uncompressed data exceeds " + std::to_string(maxSize) + " bytes");
    out.insert(out.end(), p, p + n);
  });
  return out;
}

}  // namespace rt
