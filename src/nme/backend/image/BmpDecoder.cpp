// BMP: the Windows and OS/2 headers, palettes of 1, 4 and 8 bits, and 16, 24
// and 32 bits a pixel with default or explicit channel masks. Every offset
// and size is checked against the data in 64-bit arithmetic before it is
// read.

#include <bit>
#include <cstring>

#include "nme/backend/image/ImageCodec.h"

namespace nme::backend::image {

namespace {

constexpr std::uint32_t BI_RGB = 0, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Little-endian reads at absolute file positions. They go through need, which throws past the end,
// so the header code needs no length checks of its own.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Subtracting pos only once pos <= size_ holds keeps the test from wrapping, which pos + n could
  // do for large values.
  bool has(std::uint64_t pos, std::uint64_t n) const { return pos <= size_ && n <= size_ - pos; }
  std::uint32_t u16(std::uint64_t pos) const {
    need(pos, 2);
    return data_[pos] | (std::uint32_t(data_[pos + 1]) << 8);
  }
  std::uint32_t u32(std::uint64_t pos) const {
    need(pos, 4);
    return u16(pos) | (u16(pos + 2) << 16);
  }
  const std::uint8_t* at(std::uint64_t pos, std::uint64_t n) const {
    need(pos, n);
    return data_ + pos;
  }

 private:
  void need(std::uint64_t pos, std::uint64_t n) const {
    if (!has(pos, n)) fail("BMP: truncated data");
  }
  const std::uint8_t* data_;
  std::size_t size_;
};

// One channel of a bit mask, scaled to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0, bits = 0;
  // The width runs from the lowest to the highest set bit: 0x03E0 gives shift 5 and bits 5. A zero
  // mask is skipped because countr_zero would return 32, and shifting by that is undefined.
  explicit Channel(std::uint32_t m) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      bits = std::bit_width(m >> shift);
    }
  }
  std::uint32_t operator()(std::uint32_t v) const {
    if (!mask) return 0;
    std::uint32_t x = (v & mask) >> shift;
    // Wide channels keep their top eight bits; narrow ones are stretched so that full stays full:
    // of five bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131. The early return also keeps the
    // shift below from reaching 32.
    if (bits >= 8) return x >> (bits - 8);
    return x * 255 / ((1u << bits) - 1);
  }
};

}  // namespace

void decodeBmp(const std::uint8_t* data, std::size_t size, PixelTarget& target) {
  Reader r(data, size);
  const std::uint64_t pixelOffset = r.u32(10), headerSize = r.u32(14);
  std::int64_t width = 0, height = 0;
  std::uint32_t bpp = 0, compression = BI_RGB, coloursUsed = 0;
  std::uint32_t masks[4] = {};
  bool explicitMasks = false;
  int paletteEntry = 4;
  if (headerSize == 12) {  // OS/2 1.x
    width = r.u16(18);
    height = r.u16(20);
    bpp = r.u16(24);
    paletteEntry = 3;
  } else if (headerSize >= 40 && headerSize <= 124) {
    width = static_cast<std::int32_t>(r.u32(18));
    // The cast to signed 32 bits comes before the widening so that a negative height survives:
    // 0xFFFFFFFE becomes -2, a top-down image of two rows. Negating it later in 64 bits cannot
    // overflow.
    height = static_cast<std::int32_t>(r.u32(22));
    bpp = r.u16(28);
    compression = r.u32(30);
    coloursUsed = r.u32(46);
    if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
      // The masks sit in the larger headers, or right after the basic one.
      int count = compression == BI_ALPHABITFIELDS || headerSize >= 56 ? 4 : 3;
      for (int i = 0; i < count; ++i) masks[i] = r.u32(54 + 4 * static_cast<std::uint64_t>(i));
      explicitMasks = true;
    }
  } else {
    fail("BMP: unsupported header");
  }
  if (compression != BI_RGB && !(explicitMasks && (bpp == 16 || bpp == 32)))
    fail("BMP: unsupported compression");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) fail("BMP: unsupported bit depth");
  bool topDown = height < 0;
  if (topDown) height = -height;
  checkDimensions(width, height);

  std::uint32_t palette[256] = {};
  if (bpp <= 8) {
    // A stored count of zero means a full table, 16 entries at 4 bits; a count above what the
    // depth can index is cut to that.
    std::uint64_t count = coloursUsed ? coloursUsed : 1u << bpp;
    if (count > (1u << bpp)) count = 1u << bpp;
    std::uint64_t at = 14 + headerSize;
    if (headerSize == 40 && explicitMasks) at += compression == BI_ALPHABITFIELDS ? 16 : 12;
    const std::uint8_t* p = r.at(at, count * paletteEntry);
    for (std::uint64_t i = 0; i < count; ++i, p += paletteEntry)
      palette[i] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    // Indices past a short table give opaque black, so the pixel loop can look up any index
    // without a test.
    for (std::uint64_t i = count; i < 256; ++i) palette[i] = 0xFF000000u;
  }
  // Without explicit masks, 16-bit pixels have five bits a channel and the top bit is ignored.
  if (!explicitMasks && bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (!explicitMasks && bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000u;
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  const bool hasAlpha = bpp == 32 && masks[3] != 0;

  // Stored rows are padded to 4 bytes: 5 pixels of 24 bits hold 15 bytes of data in a stride of
  // 16.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bpp + 7) / 8;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
  // The last row's padding may be missing.
  if (!r.has(pixelOffset, stride * static_cast<std::uint64_t>(height - 1) + rowBytes)) fail("BMP: truncated data");

  std::size_t outStride = 0;
  // Pixel memory is requested only once the data is known to cover every row. The loop below reads
  // through raw pointers and relies on that check.
  std::uint8_t* pixels = target.pixels(static_cast<int>(width), static_cast<int>(height), hasAlpha, outStride);
  bool anyAlpha = false;
  for (std::int64_t y = 0; y < height; ++y) {
    // Output runs top row first, so a bottom-up file is read from its last stored row: with 3
    // rows, y = 0 reads stored row 2.
    const std::uint8_t* in = data + pixelOffset + stride * static_cast<std::uint64_t>(topDown ? y : height - 1 - y);
    auto* out = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * outStride);
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint32_t argb;
      if (bpp <= 8) {
        std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
        // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts byte 0 by 4 and x = 1
        // shifts it by 0.
        std::uint32_t index = (in[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        argb = palette[index];
      } else if (bpp == 24) {
        const std::uint8_t* p = in + x * 3;
        argb = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
      } else {
        const std::uint8_t* p = in + x * (bpp / 8);
        std::uint32_t v = bpp == 16 ? p[0] | (std::uint32_t(p[1]) << 8)
                                    : p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                                          (std::uint32_t(p[3]) << 24);
        std::uint32_t a = hasAlpha ? alpha(v) : 0xFF;
        anyAlpha |= a != 0;
        argb = (a << 24) | (red(v) << 16) | (green(v) << 8) | blue(v);
      }
      out[x] = argb;
    }
  }
  // Many writers leave the fourth byte zero: an image with no alpha at all
  // is opaque rather than invisible.
  if (hasAlpha && !anyAlpha)
    for (std::int64_t y = 0; y < height; ++y) {
      auto* out = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * outStride);
      for (std::int64_t x = 0; x < width; ++x) out[x] |= 0xFF000000u;
    }
}

}  // namespace nme::backend::image
