#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace nme::backend {

// 32-bit pixels in memory: `width` words a row, `stride` bytes from one row
// to the next, row 0 at the top. Bitmaps and 2D frames hold premultiplied
// 0xAARRGGBB words (cairo's ARGB32 on this machine); GPU layers hold opaque
// 0xFFRRGGBB words.
template <class Word>
struct BasicPixelView {
  Word* data = nullptr;
  int stride = 0;
  int width = 0, height = 0;

  Word* row(int y) const {
    using Byte = std::conditional_t<std::is_const_v<Word>, const unsigned char, unsigned char>;
    return reinterpret_cast<Word*>(reinterpret_cast<Byte*>(data) + static_cast<std::ptrdiff_t>(y) * stride);
  }
  bool empty() const { return !data || width <= 0 || height <= 0; }
  // A writable view reads as a read-only one.
  operator BasicPixelView<const Word>() const
    requires(!std::is_const_v<Word>)
  {
    return {data, stride, width, height};
  }
};

using PixelView = BasicPixelView<const std::uint32_t>;
using MutablePixelView = BasicPixelView<std::uint32_t>;

// 0xAARRGGBB between the unpremultiplied form that scripts see and the
// premultiplied form that is stored, rounded to the nearest step.
inline std::uint32_t premultiply(std::uint32_t argb) {
  std::uint32_t a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) | mul(argb & 0xFF);
}

inline std::uint32_t unpremultiply(std::uint32_t p) {
  std::uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto div = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
}

}  // namespace nme::backend
