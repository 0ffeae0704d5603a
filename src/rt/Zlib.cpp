#include "rt/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "rt/Error.h"

namespace rt {

std::vector<uint8_t> Zlib::compress(std::span<const uint8_t> bytes, int level) {
  if (level < -1 || level > 9) throw Error("Invalid compression level " + std::to_string(level));
  uLongf length = compressBound(bytes.size());
  std::vector<uint8_t> out(length);
  if (compress2(out.data(), &length, bytes.data(), bytes.size(), level) != Z_OK)
    throw Error(std::string("Compression failed"));
  out.resize(length);
  return out;
}

std::vector<uint8_t> Zlib::uncompress(std::span<const uint8_t> bytes, size_t maxSize) {
  // zlib counts in uInt: large inputs are fed in slices.
  constexpr size_t slice = size_t(1) << 30;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw Error(std::string("Decompression failed"));
  auto fail = [&stream](const std::string& message) {
    inflateEnd(&stream);
    throw Error(message);
  };
  std::vector<uint8_t> out;
  uint8_t chunk[65536];
  size_t inPos = 0;
  for (;;) {
    if (stream.avail_in == 0 && inPos < bytes.size()) {
      size_t length = std::min(bytes.size() - inPos, slice);
      stream.next_in = const_cast<Bytef*>(bytes.data() + inPos);
      stream.avail_in = uInt(length);
      inPos += length;
    }
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    int rc = inflate(&stream, Z_NO_FLUSH);
    // With room for output, no progress means the input ran out mid-stream.
    if (rc == Z_BUF_ERROR) fail("Invalid compressed data: unexpected end");
    if (rc != Z_OK && rc != Z_STREAM_END)
      fail(std::string("Invalid compressed data: ") + (stream.msg ? stream.msg : zError(rc)));
    size_t produced = sizeof chunk - stream.avail_out;
    if (produced > maxSize - out.size())
      fail("Uncompressed data exceeds " + std::to_string(maxSize) + " bytes");
    out.insert(out.end(), chunk, chunk + produced);
    if (rc == Z_STREAM_END) break;
  }
  inflateEnd(&stream);
  return out;
}

}  // namespace rt
