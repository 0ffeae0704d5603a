#include "rt/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "rt/Error.h"

namespace rt {

namespace {

// zlib tells the wrapping by the window bits: 15 with the zlib header,
// negative for none, 16 more for gzip.
int windowBits(Zlib::Wrapper wrapper) {
  switch (wrapper) {
    case Zlib::Wrapper::RAW: return -MAX_WBITS;
    case Zlib::Wrapper::GZIP: return MAX_WBITS + 16;
    case Zlib::Wrapper::ZLIB: break;
  }
  return MAX_WBITS;
}

// zlib counts in uInt: large inputs are fed in slices.
constexpr size_t kSlice = size_t(1) << 30;

// Hands the stream the next slice of the input once it has used the last.
void feed(z_stream& stream, std::span<const uint8_t> bytes, size_t& inPos) {
  if (stream.avail_in != 0 || inPos >= bytes.size()) return;
  size_t length = std::min(bytes.size() - inPos, kSlice);
  stream.next_in = const_cast<Bytef*>(bytes.data() + inPos);
  stream.avail_in = uInt(length);
  inPos += length;
}

}  // namespace

std::vector<uint8_t> Zlib::compress(std::span<const uint8_t> bytes, int level, Wrapper wrapper) {
  if (level < -1 || level > 9) throw Error("Invalid compression level " + std::to_string(level));
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, windowBits(wrapper), 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Error(std::string("Compression failed"));
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(std::min(bytes.size(), kSlice))) + 64);
  size_t inPos = 0;
  for (;;) {
    feed(stream, bytes, inPos);
    if (stream.total_out == out.size()) out.resize(out.size() * 2);
    size_t room = std::min(out.size() - static_cast<size_t>(stream.total_out), kSlice);
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = uInt(room);
    int rc = deflate(&stream, inPos == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      deflateEnd(&stream);
      throw Error(std::string("Compression failed"));
    }
  }
  out.resize(static_cast<size_t>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

std::vector<uint8_t> Zlib::uncompress(std::span<const uint8_t> bytes, size_t maxSize, Wrapper wrapper) {
  z_stream stream{};
  if (inflateInit2(&stream, windowBits(wrapper)) != Z_OK) throw Error(std::string("Decompression failed"));
  auto fail = [&stream](const std::string& message) {
    inflateEnd(&stream);
    throw Error(message);
  };
  std::vector<uint8_t> out;
  uint8_t chunk[65536];
  size_t inPos = 0;
  for (;;) {
    feed(stream, bytes, inPos);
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
