#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nme::backend::image {

// The largest image any decoder accepts, judged from the dimensions in its
// header before a byte of pixel memory is taken: 16384 pixels on a side and
// 2^26 pixels (8192 x 8192, 256 MB as 32-bit pixels) in all.
inline constexpr std::int64_t kMaxSide = 16384;
inline constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;

// Where a decoder puts its pixels: 32-bit words 0xAARRGGBB in the machine's
// byte order, alpha not premultiplied, rows `stride` bytes apart.
class PixelTarget {
 public:
  virtual ~PixelTarget() = default;
  // Called once, with dimensions already checked against the limits; may
  // throw. `alpha` is false when every pixel the image can have is opaque.
  virtual std::uint8_t* pixels(int width, int height, bool alpha, std::size_t& stride) = 0;
};

// Decodes PNG, JPEG, GIF (the first frame) or BMP into the target. Failures
// throw rt::Error "Cannot decode image: <reason>".
void decode(const std::uint8_t* data, std::size_t size, PixelTarget& target);

// Encoders of rows of unpremultiplied R, G, B, A bytes, top row first. JPEG
// drops the alpha; quality runs 1..100.
std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, int width, int height);
std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* rgba, int width, int height, int quality);

// ---- shared by the format readers
[[noreturn]] void fail(const std::string& reason);
// Refuses dimensions that are empty or over the limits.
void checkDimensions(std::int64_t width, std::int64_t height);

void decodePng(const std::uint8_t* data, std::size_t size, PixelTarget& target);
void decodeJpeg(const std::uint8_t* data, std::size_t size, PixelTarget& target);
void decodeGif(const std::uint8_t* data, std::size_t size, PixelTarget& target);
void decodeBmp(const std::uint8_t* data, std::size_t size, PixelTarget& target);

}  // namespace nme::backend::image
