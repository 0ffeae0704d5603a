/*
 * Stores a bitmap as one block of 32-bit ARGB pixels, rows without gaps, colours premultiplied by
 * alpha. Calls that take or give plain colours convert on the way in and out, while copying,
 * filtering and drawing between bitmaps work on the stored form. Script rectangles are cut to
 * whole pixels inside the bitmap before the pixel loops run. Changes are reported through
 * nmeChanged, which raises the version and notes the damage. Disposing drops the block and sets
 * the size to zero, so both the disposed flag and the range tests keep later calls away from it.
 */
#include "nme/display/BitmapData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "nme/backend/Pixels.h"
#include "nme/backend/image/ImageCodec.h"
#include "nme/display/ContentPainter.h"
#include "nme/display/Damage.h"
#include "nme/display/DisplayObject.h"
#include "nme/filters/BitmapFilter.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace nme::display {

using backend::premultiply;
using backend::unpremultiply;

namespace {

constexpr int kMaxSide = 16384;

// A script's coordinate as a whole pixel. Far-off, infinite and NaN values
// stop at a bound that sums of a few coordinates cannot overflow; NaN is
// far off to the left, so it hits nothing.
int pixelCoord(double v) {
  constexpr double LIMIT = 1 << 28;
  // Written as a negation because every comparison with NaN is false; a plain v < -LIMIT would let
  // NaN through to the cast.
  if (!(v >= -LIMIT)) return -static_cast<int>(LIMIT);
  // Floor rather than a bare cast: -0.5 becomes -1, where a cast would give 0 and pull an outside
  // point into the bitmap.
  return static_cast<int>(std::floor(std::min(v, LIMIT)));
}

// The rectangle clipped to the bitmap, in whole pixels.
struct PixelRect {
  // Half open: x1 and y1 are the first column and row no longer covered.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

PixelRect clipRect(const geom::Rectangle& r, int w, int h) {
  PixelRect p;
  p.x0 = std::clamp(pixelCoord(r.x), 0, w);
  p.y0 = std::clamp(pixelCoord(r.y), 0, h);
  // The far edge is floored from the exact sum, not built from a rounded width: x 0.6 with width
  // 1.5 ends at 2.1, so columns 0 and 1 are covered. A negative width puts x1 at or before x0,
  // which empty() reports.
  p.x1 = std::clamp(pixelCoord(r.x + r.width), 0, w);
  p.y1 = std::clamp(pixelCoord(r.y + r.height), 0, h);
  return p;
}

// A script's encoding quality, 0..1 or 1..100, as a whole 1..100.
int qualityArg(double q) {
  // Values up to 1 are fractions: 0.9 becomes 90 and 1 becomes 100, while 75 stays 75. Zero ends
  // at 1 through the clamp, and NaN or an infinity gives 90.
  if (q <= 1) q *= 100;
  return std::isfinite(q) ? static_cast<int>(std::clamp(q, 1.0, 100.0)) : 90;
}

}  // namespace

BitmapData::BitmapData(int width, int height, bool transparent, std::uint32_t fillColor)
    : width_(width), height_(height), transparent_(transparent) {
  // Checked before anything is allocated. At the largest size width * height * 4 is 2^30, which
  // still fits the int arithmetic in getRGBAPixels.
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
    throw rt::Error("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // A bitmap without pixels keeps a null block; the fill below then has a count of zero and
  // touches nothing.
  if (count > 0) {
    // The nothrow form gives null instead of std::bad_alloc, so that running out of memory becomes
    // an rt::Error like the other failures here.
    pixels_ = std::shared_ptr<std::uint32_t[]>(new (std::nothrow) std::uint32_t[count]);
    if (!pixels_)
      throw rt::Error("Out of memory for a bitmap of " + std::to_string(width) + " x " + std::to_string(height));
  }
  if (!transparent_) fillColor |= 0xFF000000u;
  std::fill_n(pixels_.get(), count, premultiply(fillColor));
}

BitmapData::~BitmapData() = default;

// Does no range check; callers must have clipped y. The product is widened first, so it cannot
// overflow an int.
std::uint32_t* BitmapData::row(int y) const { return pixels_.get() + static_cast<std::ptrdiff_t>(y) * width_; }

// The view borrows the block and does not keep it alive, so it must not be used after dispose().
// Its stride is in bytes, four for each pixel.
backend::MutablePixelView BitmapData::nmePixels() const {
  return backend::MutablePixelView{pixels_.get(), width_ * 4, width_, height_};
}

void BitmapData::nmeChanged() {
  // Bitmap adds this number to its content version, so code that writes pixels through row() or
  // nmePixels() has to call nmeChanged afterwards for the change to be noticed.
  ++version_;
  Damage::pixelsChanged();
}

// The decoders write straight into the new bitmap's surface.
class BitmapData::DecodeTarget : public backend::image::PixelTarget {
 public:
  // Making the bitmap here puts a decoded image under the constructor's size limits before any
  // pixel is written. The stride goes back in bytes.
  std::uint8_t* pixels(int width, int height, bool alpha, std::size_t& stride) override {
    bitmap = std::make_shared<BitmapData>(width, height, alpha, 0);
    stride = static_cast<std::size_t>(bitmap->nmePixels().stride);
    return reinterpret_cast<std::uint8_t*>(bitmap->row(0));
  }
  std::shared_ptr<BitmapData> bitmap;
};

std::shared_ptr<BitmapData> BitmapData::decode(const std::uint8_t* data, std::size_t size) {
  DecodeTarget target;
  backend::image::decode(data, size, target);
  std::shared_ptr<BitmapData> bmp = std::move(target.bitmap);
  if (!bmp) throw rt::Error("Cannot decode image: no image");
  // The decoded colours are not yet multiplied by alpha, so they are converted in place. An opaque
  // image can skip this, since full alpha leaves colours as they are.
  if (bmp->transparent_)
    for (int y = 0; y < bmp->height_; ++y) {
      std::uint32_t* row = bmp->row(y);
      for (int x = 0; x < bmp->width_; ++x) row[x] = premultiply(row[x]);
    }
  bmp->nmeChanged();
  return bmp;
}

// Undecodable data gives null here, whereas load() throws and puts the path before the message.
// Only rt::Error is turned into null; other exceptions pass through.
std::shared_ptr<BitmapData> BitmapData::loadFromBytes(const std::shared_ptr<rt::Bytes>& bytes) {
  if (!bytes) return nullptr;
  try {
    return decode(bytes->data.data(), bytes->data.size());
  } catch (const rt::Error&) {
    return nullptr;
  }
}

std::shared_ptr<BitmapData> BitmapData::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw rt::Error("Cannot read image file " + path);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return decode(bytes.data(), bytes.size());
  } catch (const rt::Error& e) {
    throw rt::Error(path + ": " + e.message());
  }
}

geom::RectanglePtr BitmapData::get_rect() const { return std::make_shared<geom::Rectangle>(0, 0, width_, height_); }

std::uint32_t BitmapData::getPixel32(int x, int y) const {
  // Reading outside the bitmap or after dispose() gives 0, the same value as a fully transparent
  // black pixel.
  if (disposed_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return unpremultiply(row(y)[x]);
}

std::uint32_t BitmapData::getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
  if (disposed_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (!transparent_) argb |= 0xFF000000u;
  // Premultiplied storage cannot keep the colour of a pixel written with alpha 0.
  row(y)[x] = premultiply(argb);
  nmeChanged();
}

void BitmapData::setPixel(int x, int y, std::uint32_t rgb) {
  if (disposed_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // The pixel keeps its own alpha: 0xFF0000 set over 0x80112233 gives 0x80FF0000. On a fully
  // transparent pixel the new colour therefore stays invisible.
  std::uint32_t a = getPixel32(x, y) & 0xFF000000u;
  setPixel32(x, y, a | (rgb & 0xFFFFFF));
}

std::shared_ptr<utils::ByteArray> BitmapData::getPixels(const geom::RectanglePtr& rect) const {
  auto out = std::make_shared<utils::ByteArray>();
  if (disposed_) return out;
  // No rectangle means the whole bitmap; setPixels, getVector and setVector read it the same way.
  PixelRect r = clipRect(rect ? *rect : geom::Rectangle(0, 0, width_, height_), width_, height_);
  if (r.empty()) return out;
  out->data.reserve(static_cast<std::size_t>(r.x1 - r.x0) * (r.y1 - r.y0) * 4);
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      std::uint32_t p = unpremultiply(row(y)[x]);
      // Bytes go out as A, R, G, B whatever the machine's byte order: 0x80FF4020 becomes 80 FF 40
      // 20. setPixels reads the same order back.
      out->data.insert(out->data.end(),
                       {std::uint8_t(p >> 24), std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
    }
  return out;
}

void BitmapData::setPixels(const geom::RectanglePtr& rect, const std::shared_ptr<rt::Bytes>& bytes) {
  if (disposed_ || !bytes) return;
  PixelRect r = clipRect(rect ? *rect : geom::Rectangle(0, 0, width_, height_), width_, height_);
  // A ByteArray is read from its current position, which moves on past the bytes used; plain Bytes
  // are read from the start.
  auto* array = dynamic_cast<utils::ByteArray*>(bytes.get());
  std::size_t pos = array ? static_cast<std::size_t>(array->get_position()) : 0;
  const auto& d = bytes->data;
  bool ended = false;
  for (int y = r.y0; y < r.y1 && !ended; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      // Fewer than four bytes left end the copy. The break leaves only the inner loop, so the flag
      // has to stop the outer one.
      if (pos + 4 > d.size()) {
        ended = true;
        break;
      }
      std::uint32_t argb = (std::uint32_t(d[pos]) << 24) | (std::uint32_t(d[pos + 1]) << 16) |
                           (std::uint32_t(d[pos + 2]) << 8) | d[pos + 3];
      pos += 4;
      if (!transparent_) argb |= 0xFF000000u;
      row(y)[x] = premultiply(argb);
    }
  nmeChanged();
  if (array) array->set_position(static_cast<int>(pos));
  // Thrown last, so that the pixels already written stay, the change is reported and the position
  // is up to date when the script sees the error.
  if (ended) throw rt::Error("End of file was encountered");
}

std::shared_ptr<utils::ByteArray> BitmapData::getRGBAPixels() const {
  // Disposed bitmaps have size zero, so the array they give back is empty. The order here is R, G,
  // B, A, unlike in getPixels, and encodeBytes passes it to the image encoders.
  auto out = std::make_shared<utils::ByteArray>(width_ * height_ * 4);
  if (disposed_) return out;
  std::uint8_t* o = out->data.data();
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x, o += 4) {
      std::uint32_t p = unpremultiply(row(y)[x]);
      o[0] = std::uint8_t(p >> 16);
      o[1] = std::uint8_t(p >> 8);
      o[2] = std::uint8_t(p);
      o[3] = std::uint8_t(p >> 24);
    }
  return out;
}

void BitmapData::fillRect(const geom::RectanglePtr& rect, std::uint32_t argb) {
  if (disposed_) return;
  PixelRect r = clipRect(rt::deref(rect), width_, height_);
  if (r.empty()) return;
  if (!transparent_) argb |= 0xFF000000u;
  // Converted once, then written as the same stored value across each row.
  std::uint32_t p = premultiply(argb);
  for (int y = r.y0; y < r.y1; ++y) std::fill(row(y) + r.x0, row(y) + r.x1, p);
  nmeChanged();
}

void BitmapData::copyPixels(const std::shared_ptr<BitmapData>& source, const geom::RectanglePtr& sourceRect,
                            const geom::PointPtr& destPoint, const std::shared_ptr<BitmapData>& alphaBitmapData,
                            const geom::PointPtr& alphaPoint, bool mergeAlpha) {
  const BitmapData& src = rt::deref(source);
  if (disposed_ || src.disposed_) return;
  geom::Rectangle sr = rt::deref(sourceRect);
  const geom::Point& dp = rt::deref(destPoint);
  int dx = pixelCoord(dp.x), dy = pixelCoord(dp.y);
  PixelRect s = clipRect(sr, src.width_, src.height_);
  // Shift the destination by what the source clip cut off.
  dx += s.x0 - pixelCoord(sr.x);
  // With a source y of -3 the clip starts at row 0, so dy grows by 3 and the rows that remain land
  // where they would have without the clip.
  dy += s.y0 - pixelCoord(sr.y);
  int w = s.x1 - s.x0, h = s.y1 - s.y0;
  // A destination left of the bitmap takes its cut from the source: dx -5 with w 20 becomes dx 0,
  // w 15 and a source start 5 further right.
  if (dx < 0) {
    s.x0 -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    s.y0 -= dy;
    h += dy;
    dy = 0;
  }
  w = std::min(w, width_ - dx);
  h = std::min(h, height_ - dy);
  // Nothing overlaps, so the call ends before the buffer is allocated and without reporting a
  // change.
  if (w <= 0 || h <= 0) return;
  // Copy the source rows first: source and destination may be the same.
  std::vector<std::uint32_t> buf(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) std::memcpy(&buf[static_cast<std::size_t>(y) * w], src.row(s.y0 + y) + s.x0, w * 4u);
  const BitmapData* alpha = alphaBitmapData.get();
  int ax = 0, ay = 0;
  if (alpha) {
    ax = alphaPoint ? pixelCoord(alphaPoint->x) : 0;
    ay = alphaPoint ? pixelCoord(alphaPoint->y) : 0;
  }
  for (int y = 0; y < h; ++y) {
    std::uint32_t* out = row(dy + y) + dx;
    const std::uint32_t* in = &buf[static_cast<std::size_t>(y) * w];
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = in[x];
      if (alpha) {
        int px = ax + x, py = ay + y;
        // Pixels not covered by the alpha bitmap get a mask of 0 and turn fully transparent.
        std::uint32_t m =
            (px >= 0 && py >= 0 && px < alpha->width_ && py < alpha->height_) ? (alpha->row(py)[px] >> 24) : 0;
        // Colours are premultiplied, so the mask scales them along with the alpha. Adding 127
        // rounds to the nearest value: 200 with mask 128 gives 25727 / 255, which is 100.
        auto mul = [m](std::uint32_t c) { return (c * m + 127) / 255; };
        p = (mul(p >> 24) << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
      }
      if (mergeAlpha && transparent_) {
        // Source over destination in premultiplied form: a source alpha of 128 leaves 127 parts of
        // what is below, so over an opaque pixel the alpha comes to 128 + 127 = 255.
        std::uint32_t inv = 255 - (p >> 24), d = out[x];
        auto ch = [&](int shift) { return (((p >> shift) & 0xFF) + (((d >> shift) & 0xFF) * inv + 127) / 255) & 0xFF; };
        out[x] = (ch(24) << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
      } else if (!transparent_) {
        if (mergeAlpha) {
          std::uint32_t inv = 255 - (p >> 24), d = out[x];
          auto ch = [&](int shift) {
            return (((p >> shift) & 0xFF) + (((d >> shift) & 0xFF) * inv + 127) / 255) & 0xFF;
          };
          // The sum is computed for the colours only; alpha is set to 255, which an opaque bitmap
          // has to keep.
          out[x] = 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
        } else {
          // Without merging, an opaque bitmap takes the plain colour and drops the alpha, so
          // half-transparent red stored as 0x80800000 becomes 0xFFFF0000.
          out[x] = unpremultiply(p) | 0xFF000000u;
        }
      } else {
        out[x] = p;
      }
    }
  }
  nmeChanged();
}

void BitmapData::draw(const rt::Dynamic& source, const geom::MatrixPtr& matrix, const geom::ColorTransformPtr& ct,
                      BlendMode blendMode, const geom::RectanglePtr& clipRect, bool smoothing) {
  if (disposed_) return;
  auto obj = source.as<DisplayObject>();
  auto bmp = source.as<BitmapData>();
  // The source must be a display object or a bitmap; anything else is treated as a null reference.
  if (!obj && !bmp) rt::throwNullReference();
  geom::Matrix m = matrix ? *matrix : geom::Matrix();
  // A missing matrix has been replaced by a default one, but a missing colour transform or clip
  // goes on as null. The clipRect parameter hides the helper function of that name here.
  contentPainter().drawInto(*this, obj.get(), bmp.get(), m, ct.get(), blendMode, clipRect.get(), smoothing);
  nmeChanged();
}

void BitmapData::colorTransform(const geom::RectanglePtr& rect, const geom::ColorTransformPtr& ct) {
  if (disposed_) return;
  const geom::ColorTransform& t = rt::deref(ct);
  PixelRect r = clipRect(rt::deref(rect), width_, height_);
  for (int y = r.y0; y < r.y1; ++y) {
    std::uint32_t* p = row(y);
    for (int x = r.x0; x < r.x1; ++x) {
      // The transform works on plain colours, so each pixel is converted before it and back after
      // it.
      std::uint32_t c = t.apply(unpremultiply(p[x]));
      if (!transparent_) c |= 0xFF000000u;
      p[x] = premultiply(c);
    }
  }
  nmeChanged();
}

void BitmapData::copyChannel(const std::shared_ptr<BitmapData>& source, const geom::RectanglePtr& sourceRect,
                             const geom::PointPtr& destPoint, int sourceChannel, int destChannel) {
  const BitmapData& src = rt::deref(source);
  auto shiftOf = [](int channel) {
    // Channels are single bits: 1 red, 2 green, 4 blue, 8 alpha. Anything else, including a
    // combination such as 3, gives -1, and the call then changes nothing.
    return channel == 1 ? 16 : channel == 2 ? 8 : channel == 4 ? 0 : channel == 8 ? 24 : -1;
  };
  int from = shiftOf(sourceChannel), to = shiftOf(destChannel);
  if (disposed_ || src.disposed_ || from < 0 || to < 0) return;
  PixelRect r = clipRect(rt::deref(sourceRect), src.width_, src.height_);
  const geom::Point& dp = rt::deref(destPoint);
  int dx = pixelCoord(dp.x) - r.x0, dy = pixelCoord(dp.y) - r.y0;
  std::vector<std::uint32_t> values;
  // All values are read before the first write, since source and destination may be the same
  // bitmap.
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) values.push_back((src.getPixel32(x, y) >> from) & 0xFF);
  std::size_t i = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x, ++i) {
      int tx = x + dx, ty = y + dy;
      if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
      std::uint32_t p = getPixel32(tx, ty);
      // Replaces one channel and keeps the other three: value 0xFF into red turns 0x80112233 into
      // 0x80FF2233. If the destination is opaque, setPixel32 restores full alpha afterwards.
      p = (p & ~(0xFFu << to)) | (values[i] << to);
      setPixel32(tx, ty, p);
    }
}

void BitmapData::scroll(int x, int y) {
  if (disposed_ || (x == 0 && y == 0)) return;
  // shared_from_this needs the bitmap to be owned by a shared_ptr already; encode() relies on that
  // too.
  auto self = std::static_pointer_cast<BitmapData>(shared_from_this());
  // Copying onto itself works because copyPixels buffers the source rows. Pixels that nothing
  // moves onto keep their old values: after scroll(3, 0) columns 0 to 2 are unchanged.
  copyPixels(self, get_rect(), std::make_shared<geom::Point>(x, y));
}

void BitmapData::floodFill(int x, int y, std::uint32_t argb) {
  if (disposed_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (!transparent_) argb |= 0xFF000000u;
  std::uint32_t target = row(y)[x], fill = premultiply(argb);
  // Needed for the loop to end: if both were equal, filled pixels would still look unfilled and be
  // seeded again and again.
  if (target == fill) return;
  // Whole runs at a time, with one seed per run above and below: a seed per
  // pixel would need gigabytes on a large bitmap.
  std::vector<std::pair<int, int>> todo{{x, y}};
  while (!todo.empty()) {
    auto [px, py] = todo.back();
    todo.pop_back();
    std::uint32_t* r = row(py);
    // The pixel may have been filled by another run since it was put on the list.
    if (r[px] != target) continue;
    int left = px, right = px;
    while (left > 0 && r[left - 1] == target) --left;
    while (right + 1 < width_ && r[right + 1] == target) ++right;
    std::fill(r + left, r + right + 1, fill);
    for (int ny : {py - 1, py + 1}) {
      if (ny < 0 || ny >= height_) continue;
      const std::uint32_t* n = row(ny);
      // Only the first pixel of each matching stretch under this run is seeded: matches at 0, 1
      // and 3 with a gap at 2 give seeds at 0 and 3. A stretch that reaches beyond left or right
      // is widened when its seed is taken. Diagonal neighbours do not connect.
      for (int i = left; i <= right; ++i)
        if (n[i] == target && (i == left || n[i - 1] != target)) todo.emplace_back(i, ny);
    }
  }
  nmeChanged();
}

geom::RectanglePtr BitmapData::getColorBoundsRect(std::uint32_t mask, std::uint32_t color, bool findColor) const {
  // The bounds start inside out, so the first hit sets all four, and x1 still at -1 afterwards
  // means there was none.
  int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      bool match = (getPixel32(x, y) & mask) == (color & mask);
      // With findColor false the rectangle encloses the pixels that differ from the colour.
      if (match != findColor) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  if (x1 < 0) return std::make_shared<geom::Rectangle>();
  // Both ends are inclusive here, hence the + 1: columns 2 to 5 give a width of 4.
  return std::make_shared<geom::Rectangle>(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

std::vector<std::uint32_t> BitmapData::getVector(const geom::RectanglePtr& rect) const {
  std::vector<std::uint32_t> out;
  if (disposed_) return out;
  PixelRect r = clipRect(rect ? *rect : geom::Rectangle(0, 0, width_, height_), width_, height_);
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) out.push_back(getPixel32(x, y));
  return out;
}

void BitmapData::setVector(const geom::RectanglePtr& rect, const std::vector<std::uint32_t>& pixels) {
  if (disposed_) return;
  PixelRect r = clipRect(rect ? *rect : geom::Rectangle(0, 0, width_, height_), width_, height_);
  std::size_t i = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1 && i < pixels.size(); ++x, ++i)
      row(y)[x] = premultiply(transparent_ ? pixels[i] : pixels[i] | 0xFF000000u);
  nmeChanged();
  // Checked after the loop, so a short list still fills what it can and reports the change before
  // the error. Surplus values are ignored.
  if (i < static_cast<std::size_t>(r.x1 - r.x0) * (r.y1 - r.y0)) throw rt::Error("The pixel list is too short");
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
  auto b = std::make_shared<BitmapData>(width_, height_, transparent_, 0);
  // The copy of a disposed bitmap is disposed as well, rather than merely empty.
  if (disposed_) {
    b->dispose();
    return b;
  }
  // Stored values are copied as they are; that fits because the new bitmap has the same width and
  // transparency.
  for (int y = 0; y < height_; ++y) std::memcpy(b->row(y), row(y), static_cast<std::size_t>(width_) * 4);
  b->nmeChanged();
  return b;
}

// May be called more than once. Pointers and views into the block become invalid once no other
// owner holds it.
void BitmapData::dispose() {
  pixels_.reset();
  disposed_ = true;
  width_ = height_ = 0;
  nmeChanged();
}

std::vector<std::uint8_t> BitmapData::encodeBytes(const std::string& format, int quality) const {
  // Covers disposed bitmaps and those with no width or height, so the encoders get at least one
  // pixel.
  if (disposed_ || width_ == 0 || height_ == 0) throw rt::Error("Cannot encode an empty bitmap");
  auto rgba = getRGBAPixels();
  if (format == "jpg" || format == "jpeg")
    return backend::image::encodeJpeg(rgba->data.data(), width_, height_, std::clamp(quality, 1, 100));
  // Quality plays no part for PNG. The names are compared exactly, so upper-case ones end in the
  // error below.
  if (format == "png") return backend::image::encodePng(rgba->data.data(), width_, height_);
  throw rt::Error("Unknown image format: " + format);
}

std::shared_ptr<utils::ByteArray> BitmapData::encode(const geom::RectanglePtr& rect, const std::string& format,
                                                     int quality) const {
  // A rectangle that covers exactly the whole bitmap needs no partial copy.
  if (rect && !(rect->x == 0 && rect->y == 0 && rect->width == width_ && rect->height == height_)) {
    PixelRect r = clipRect(*rect, width_, height_);
    // A reversed rectangle has a negative span, which the constructor would refuse; held at 0 it
    // leads to the empty-bitmap error of encodeBytes instead.
    auto part = std::make_shared<BitmapData>(std::max(0, r.x1 - r.x0), std::max(0, r.y1 - r.y0), transparent_, 0);
    // copyPixels wants a non-const pointer for its source, but it only reads from it.
    auto self = std::const_pointer_cast<BitmapData>(std::static_pointer_cast<const BitmapData>(shared_from_this()));
    part->copyPixels(self, rect, std::make_shared<geom::Point>(0, 0));
    return std::make_shared<utils::ByteArray>(part->encodeBytes(format, quality));
  }
  return std::make_shared<utils::ByteArray>(encodeBytes(format, quality));
}

void BitmapData::applyFilter(const std::shared_ptr<BitmapData>& source, const geom::RectanglePtr& sourceRect,
                             const geom::PointPtr& destPoint, const std::shared_ptr<filters::BitmapFilter>& filter) {
  const BitmapData& src = rt::deref(source);
  const filters::BitmapFilter& f = rt::deref(filter);
  if (disposed_ || src.disposed_) return;
  geom::Rectangle sr = rt::deref(sourceRect);
  const geom::Point& dp = rt::deref(destPoint);
  int dx = pixelCoord(dp.x), dy = pixelCoord(dp.y);
  PixelRect s = clipRect(sr, src.width_, src.height_);
  if (s.empty()) return;
  // The rectangle with room for what the filter spreads around it.
  filters::BitmapFilter::Margin m = f.nmeMargin();
  int w = s.x1 - s.x0, h = s.y1 - s.y0;
  // The buffer is larger than the rectangle by the margins on each side: 10 pixels with margins of
  // 4 and 4 make 18. The rim starts fully transparent.
  int bw = w + m.left + m.right, bh = h + m.top + m.bottom;
  std::vector<std::uint32_t> buf(static_cast<std::size_t>(bw) * bh, 0);
  for (int y = 0; y < h; ++y)
    std::memcpy(&buf[static_cast<std::size_t>(y + m.top) * bw + m.left], src.row(s.y0 + y) + s.x0, w * 4u);
  // The filter works in place on stored, premultiplied pixels. Since it has its own buffer, source
  // and destination may be the same bitmap.
  f.nmeApply(backend::MutablePixelView{buf.data(), bw * 4, bw, bh});
  // The part over the rectangle lands at destPoint, as far as this bitmap goes.
  dx += s.x0 - pixelCoord(sr.x);
  dy += s.y0 - pixelCoord(sr.y);
  for (int y = 0; y < h; ++y) {
    int ty = dy + y;
    // Rows outside this bitmap are skipped, as are columns further down. What the filter spread
    // into the margins is not copied at all.
    if (ty < 0 || ty >= height_) continue;
    const std::uint32_t* in = &buf[static_cast<std::size_t>(y + m.top) * bw + m.left];
    std::uint32_t* out = row(ty);
    for (int x = 0; x < w; ++x) {
      int tx = dx + x;
      if (tx < 0 || tx >= width_) continue;
      out[tx] = transparent_ ? in[x] : (in[x] | 0xFF000000u);
    }
  }
  nmeChanged();
}

geom::RectanglePtr BitmapData::generateFilterRect(const geom::RectanglePtr& sourceRect,
                                                  const std::shared_ptr<filters::BitmapFilter>& filter) const {
  geom::Rectangle r = rt::deref(sourceRect);
  filters::BitmapFilter::Margin m = rt::deref(filter).nmeMargin();
  // The rectangle grows by the margins and moves so that the old area stays inside: x 10 and width
  // 20 with 4 on each side give x 6 and width 28. It is not clipped to the bitmap.
  return std::make_shared<geom::Rectangle>(r.x - m.left, r.y - m.top, r.width + m.left + m.right,
                                           r.height + m.top + m.bottom);
}

QN_REGISTER_CLASS(BitmapData, "nme.display.BitmapData", rt::Object) {
  using rt::argOr;
  c.ctor<int, int, bool, std::uint32_t>(0, 0, BitmapData::DEFAULT_TRANSPARENT, BitmapData::DEFAULT_FILL_COLOR);
  c.prop("width", &BitmapData::get_width);
  c.prop("height", &BitmapData::get_height);
  c.prop("transparent", &BitmapData::get_transparent);
  c.prop("rect", &BitmapData::get_rect);
  c.method("getPixel", &BitmapData::getPixel);
  c.method("getPixel32", &BitmapData::getPixel32);
  c.method("setPixel", &BitmapData::setPixel);
  c.method("setPixel32", &BitmapData::setPixel32);
  c.method("getPixels", &BitmapData::getPixels);
  c.method("setPixels", &BitmapData::setPixels);
  c.method("getRGBAPixels", &BitmapData::getRGBAPixels);
  c.method("fillRect", &BitmapData::fillRect);
  // Bound through a lambda so that a script may leave out trailing arguments, which then get the
  // defaults given here; draw and getColorBoundsRect do the same.
  c.methodFn("copyPixels", 6, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<BitmapData*>(o)->copyPixels(argOr<BitmapDataPtr>(a, 0, nullptr),
                                            argOr<geom::RectanglePtr>(a, 1, nullptr),
                                            argOr<geom::PointPtr>(a, 2, nullptr), argOr<BitmapDataPtr>(a, 3, nullptr),
                                            argOr<geom::PointPtr>(a, 4, nullptr), argOr(a, 5, false));
    return rt::Dynamic();
  });
  c.methodFn("draw", 6, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<BitmapData*>(o)->draw(rt::arg(a, 0), argOr<geom::MatrixPtr>(a, 1, nullptr),
                                      argOr<geom::ColorTransformPtr>(a, 2, nullptr), argOr(a, 3, BlendMode::NORMAL),
                                      argOr<geom::RectanglePtr>(a, 4, nullptr), argOr(a, 5, false));
    return rt::Dynamic();
  });
  c.method("colorTransform", &BitmapData::colorTransform);
  c.method("applyFilter", &BitmapData::applyFilter);
  c.method("generateFilterRect", &BitmapData::generateFilterRect);
  c.method("copyChannel", &BitmapData::copyChannel);
  c.method("scroll", &BitmapData::scroll);
  c.method("floodFill", &BitmapData::floodFill);
  c.methodFn("getColorBoundsRect", 3, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<BitmapData*>(o)->getColorBoundsRect(
        argOr<std::uint32_t>(a, 0, 0), argOr<std::uint32_t>(a, 1, 0), argOr(a, 2, true)));
  });
  c.method("getVector", &BitmapData::getVector);
  c.method("setVector", &BitmapData::setVector);
  c.method("clone", &BitmapData::clone);
  c.method("lock", &BitmapData::lock);
  c.method("unlock", &BitmapData::unlock);
  c.method("dispose", &BitmapData::dispose);
  // encode(format, quality 0..1) or encode(rect, format, quality 1..100).
  c.methodFn("encode", 3, [](rt::Object* o, rt::DynamicArgs a) {
    auto* b = static_cast<BitmapData*>(o);
    // The type of the first argument picks the form: encode("jpg", 0.8) encodes the whole bitmap
    // at quality 80, while encode(rect, "jpg", 80) gives the same quality for a part. Both go
    // through qualityArg, so either scale is understood in either form.
    if (!a.empty() && a[0].isString()) {
      double q = argOr(a, 1, 0.9);
      return rt::Dynamic(b->encode(nullptr, a[0].asString(), qualityArg(q)));
    }
    double q = argOr(a, 2, 90.0);
    return rt::Dynamic(b->encode(argOr<geom::RectanglePtr>(a, 0, nullptr), argOr<std::string>(a, 1, "png"),
                                 qualityArg(q)));
  });
  c.staticMethod("loadFromBytes", &BitmapData::loadFromBytes);
  c.staticMethod("load", &BitmapData::load);
  c.constants({{"JPG", BitmapData::JPG}, {"PNG", BitmapData::PNG}});
}

}  // namespace nme::display
