#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rt {

// Deflate streams (RFC 1951) in one of their three wrappings: the zlib
// header and checksum (RFC 1950), none, or the gzip header and trailer
// (RFC 1952).
class Zlib {
 public:
  enum class Wrapper { ZLIB, RAW, GZIP };

  static constexpr size_t DEFAULT_MAX_SIZE = size_t(256) << 20;

  // level -1 (zlib's default) or 0 to 9.
  static std::vector<uint8_t> compress(std::span<const uint8_t> bytes, int level = -1, Wrapper wrapper = Wrapper::ZLIB);
  // Inflates one complete stream; bytes after its end are ignored. A damaged
  // or cut stream, or one that would inflate past maxSize, is an error, so
  // outside data never takes unbounded memory.
  static std::vector<uint8_t> uncompress(std::span<const uint8_t> bytes, size_t maxSize = DEFAULT_MAX_SIZE,
                                         Wrapper wrapper = Wrapper::ZLIB);
};

}  // namespace rt
