#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rt {

// LZMA streams in the original one-stream format: five bytes of properties,
// the uncompressed size in eight little-endian bytes, then the data.
class Lzma {
 public:
  static constexpr size_t DEFAULT_MAX_SIZE = size_t(256) << 20;

  static std::vector<uint8_t> compress(std::span<const uint8_t> bytes);
  // A damaged or cut stream, or one that would unpack past maxSize, is an
  // error, so outside data never takes unbounded memory.
  static std::vector<uint8_t> uncompress(std::span<const uint8_t> bytes, size_t maxSize = DEFAULT_MAX_SIZE);
};

}  // namespace rt
