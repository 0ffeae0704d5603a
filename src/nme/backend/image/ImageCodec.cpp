/*
 * Picks the decoder from the first bytes of the data, and holds the error and size checks that the
 * decoders share.
 */
#include "nme/backend/image/ImageCodec.h"

#include <cstring>

#include "rt/Error.h"

namespace nme::backend::image {

void fail(const std::string& reason) { throw rt::Error("Cannot decode image: " + reason); }

void checkDimensions(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) fail("empty image");
  // The sides are tested first, so the product stays within 2^28 and cannot overflow; 16384 x 4096
  // is exactly at the pixel limit and passes.
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    fail("image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large");
}

void decode(const std::uint8_t* data, std::size_t size, PixelTarget& target) {
  if (!data || size == 0) fail("no data");
  // The length is compared first so that memcmp does not read past a short input.
  auto starts = [&](const char* magic, std::size_t n) { return size >= n && std::memcmp(data, magic, n) == 0; };
  if (starts("\x89PNG\r\n\x1a\n", 8))
    decodePng(data, size, target);
  else if (starts("\xff\xd8", 2))
    decodeJpeg(data, size, target);
  else if (starts("GIF87a", 6) || starts("GIF89a", 6))
    decodeGif(data, size, target);
  else if (starts("BM", 2))
    decodeBmp(data, size, target);
  else
    fail("unknown image format");
}

}  // namespace nme::backend::image
