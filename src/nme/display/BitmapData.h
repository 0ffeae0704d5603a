#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nme/backend/Pixels.h"
#include "nme/display/Enums.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "nme/utils/ByteArray.h"
#include "rt/Bytes.h"
#include "rt/Object.h"

namespace nme::filters {
class BitmapFilter;
}

namespace nme::display {

// Pixels stored premultiplied, one 0xAARRGGBB word each, row by row. The API
// speaks unpremultiplied 0xAARRGGBB; an opaque bitmap keeps alpha 0xFF.
class BitmapData : public rt::Object {
  QN_OBJECT(BitmapData)
 public:
  static constexpr const char* JPG = "jpg";
  static constexpr const char* PNG = "png";

  // The defaults, which the binding states by these names too.
  static constexpr bool DEFAULT_TRANSPARENT = true;
  static constexpr std::uint32_t DEFAULT_FILL_COLOR = 0xFFFFFFFF;

  BitmapData(int width, int height, bool transparent = DEFAULT_TRANSPARENT,
             std::uint32_t fillColor = DEFAULT_FILL_COLOR);
  ~BitmapData() override;

  // Decodes PNG, JPEG, GIF (first frame) or BMP; throws a clear error when
  // the bytes are no image it can read.
  static std::shared_ptr<BitmapData> decode(const std::uint8_t* data, std::size_t size);
  // As decode, but null when the bytes are no image.
  static std::shared_ptr<BitmapData> loadFromBytes(const std::shared_ptr<rt::Bytes>& bytes);
  // Reads and decodes an image file; throws on failure.
  static std::shared_ptr<BitmapData> load(const std::string& path);

  int get_width() const { return width_; }
  int get_height() const { return height_; }
  bool get_transparent() const { return transparent_; }
  geom::RectanglePtr get_rect() const;

  std::uint32_t getPixel(int x, int y) const;    // 0xRRGGBB
  std::uint32_t getPixel32(int x, int y) const;  // 0xAARRGGBB
  void setPixel(int x, int y, std::uint32_t rgb);
  void setPixel32(int x, int y, std::uint32_t argb);
  // Big-endian ARGB, four bytes a pixel, row by row over the rectangle.
  std::shared_ptr<utils::ByteArray> getPixels(const geom::RectanglePtr& rect) const;
  // Reads a ByteArray from its position on (and moves it); other bytes from
  // the start. Running out of bytes raises "End of file was encountered".
  void setPixels(const geom::RectanglePtr& rect, const std::shared_ptr<rt::Bytes>& bytes);
  // Unpremultiplied R, G, B, A bytes of the whole bitmap, top row first.
  std::shared_ptr<utils::ByteArray> getRGBAPixels() const;
  void fillRect(const geom::RectanglePtr& rect, std::uint32_t argb);
  void copyPixels(const std::shared_ptr<BitmapData>& source, const geom::RectanglePtr& sourceRect,
                  const geom::PointPtr& destPoint, const std::shared_ptr<BitmapData>& alphaBitmapData = nullptr,
                  const geom::PointPtr& alphaPoint = nullptr, bool mergeAlpha = false);
  // Renders a display object or another bitmap into this one.
  void draw(const rt::Dynamic& source, const geom::MatrixPtr& matrix = nullptr,
            const geom::ColorTransformPtr& colorTransform = nullptr, BlendMode blendMode = BlendMode::NORMAL,
            const geom::RectanglePtr& clipRect = nullptr, bool smoothing = false);
  void colorTransform(const geom::RectanglePtr& rect, const geom::ColorTransformPtr& ct);
  // Puts the source's rectangle, drawn through the filter, at destPoint.
  // What lies outside the rectangle counts as transparent, and the result
  // is cut to the rectangle's size (generateFilterRect tells how far the
  // whole result reaches).
  void applyFilter(const std::shared_ptr<BitmapData>& source, const geom::RectanglePtr& sourceRect,
                   const geom::PointPtr& destPoint, const std::shared_ptr<filters::BitmapFilter>& filter);
  geom::RectanglePtr generateFilterRect(const geom::RectanglePtr& sourceRect,
                                        const std::shared_ptr<filters::BitmapFilter>& filter) const;
  // Channels: 1 red, 2 green, 4 blue, 8 alpha.
  void copyChannel(const std::shared_ptr<BitmapData>& source, const geom::RectanglePtr& sourceRect,
                   const geom::PointPtr& destPoint, int sourceChannel, int destChannel);
  // Moves the pixels by whole pixels; what is uncovered keeps its pixels.
  void scroll(int x, int y);
  // Fills the 4-connected area of the colour at (x, y).
  void floodFill(int x, int y, std::uint32_t argb);
  // The smallest rectangle holding every pixel with (pixel & mask) == colour
  // (or != colour when findColor is false).
  geom::RectanglePtr getColorBoundsRect(std::uint32_t mask, std::uint32_t color, bool findColor = true) const;
  std::vector<std::uint32_t> getVector(const geom::RectanglePtr& rect) const;
  void setVector(const geom::RectanglePtr& rect, const std::vector<std::uint32_t>& pixels);
  std::shared_ptr<BitmapData> clone() const;
  void lock() {}
  void unlock(const geom::RectanglePtr& changeRect = nullptr) {}
  // Frees the pixels; the bitmap is then 0 × 0.
  void dispose();
  // "png" or "jpg" (quality 1..100, default 90) of the given rectangle.
  std::shared_ptr<utils::ByteArray> encode(const geom::RectanglePtr& rect, const std::string& format,
                                           int quality = 90) const;
  std::vector<std::uint8_t> encodeBytes(const std::string& format, int quality = 90) const;

  // ---- platform internals
  // The stored pixels (no data after dispose or for an empty bitmap).
  backend::MutablePixelView nmePixels() const;
  // The block that holds them, for what reads them after a script of
  // another thread may have disposed the bitmap.
  std::shared_ptr<std::uint32_t[]> nmePixelBlock() const { return pixels_; }
  // After writing into the pixels directly.
  void nmeChanged();
  std::uint64_t nmeVersion() const { return version_; }
  bool nmeDisposed() const { return disposed_; }

 private:
  class DecodeTarget;
  std::uint32_t* row(int y) const;
  int width_ = 0, height_ = 0;
  bool transparent_ = true;
  bool disposed_ = false;
  std::shared_ptr<std::uint32_t[]> pixels_;
  std::uint64_t version_ = 1;
};

using BitmapDataPtr = std::shared_ptr<BitmapData>;

}  // namespace nme::display
