/*
 * Shrinks a bitmap level by level with a box average and uploads each result as it is made. The
 * source is checked and the target's kind settled first, then a loop allocates a bitmap per level,
 * fills it from the source pixels and sends it to the 2D texture or the chosen cube face. The
 * static matrix and rectangle describe the current level but take no part in the averaging.
 */
#include "q3d/materials/utils/MipmapGenerator.h"

#include <cstdint>
#include <vector>

#include "nme/display3D/textures/CubeTexture.h"
#include "nme/display3D/textures/Texture.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::utils {

std::shared_ptr<nme::geom::Matrix> MipmapGenerator::_matrix = std::make_shared<nme::geom::Matrix>();
std::shared_ptr<nme::geom::Rectangle> MipmapGenerator::_rect = std::make_shared<nme::geom::Rectangle>();

namespace {

// The area average of the source over each pixel of a level of lw x lh, in
// the stored (premultiplied) form, rounded to the nearest step.
void averageInto(const nme::backend::PixelView& src, nme::display::BitmapData& level, bool alpha) {
  const int sw = src.width, sh = src.height;
  const int lw = level.get_width(), lh = level.get_height();
  nme::backend::MutablePixelView out = level.nmePixels();
  for (int y = 0; y < lh; ++y) {
    // Source rows y0 up to but not including y1 belong to this output row. Five rows going to two
    // split as 0 to 1 and 2 to 4, so none is lost or counted twice. The product is taken in 64
    // bits to avoid overflow.
    const int y0 = static_cast<int>(static_cast<long long>(y) * sh / lh);
    // At least one row is always taken, which keeps the divisor n above zero.
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * sh / lh));
    std::uint32_t* row = out.row(y);
    for (int x = 0; x < lw; ++x) {
      const int x0 = static_cast<int>(static_cast<long long>(x) * sw / lw);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * sw / lw));
      // 64-bit sums are needed for large sources: 8192 × 8192 pixels of 255 reduced to one pixel
      // add up to about 17 billion, past 32 bits.
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const std::uint32_t* s = src.row(sy);
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p = s[sx];
          sum[0] += p >> 24;
          sum[1] += (p >> 16) & 0xFF;
          sum[2] += (p >> 8) & 0xFF;
          sum[3] += p & 0xFF;
        }
      }
      const std::uint64_t n = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
      // Adding half of n rounds to nearest: a sum of 510 over 4 pixels gives 512 / 4 = 128, not
      // 127.
      auto avg = [n](std::uint64_t v) { return static_cast<std::uint32_t>((v + n / 2) / n); };
      // An opaque level shows the colours as drawn over black.
      const std::uint32_t a = alpha ? avg(sum[0]) : 255;
      row[x] = (a << 24) | (avg(sum[1]) << 16) | (avg(sum[2]) << 8) | avg(sum[3]);
    }
  }
  level.nmeChanged();
}

}  // namespace

void MipmapGenerator::generateMipMaps(const nme::display::BitmapDataPtr& source,
                                      const nme::display3D::textures::TextureBasePtr& target,
                                      const nme::display::BitmapDataPtr&, bool alpha, int side) {
  const nme::display::BitmapData& src = rt::deref(source);
  if (src.nmeDisposed()) throw rt::Error("Cannot make mip levels of a disposed BitmapData");
  auto* texture2D = dynamic_cast<nme::display3D::textures::Texture*>(target.get());
  auto* cube = texture2D ? nullptr : dynamic_cast<nme::display3D::textures::CubeTexture*>(target.get());
  if (!texture2D && !cube) {
    if (!target) throw rt::Error("Null Object Reference: no texture to upload the mip levels to");
    throw rt::Error("Invalid Cast: mip levels go to a 2D or a cube texture");
  }
  // The scratch statics may have been written by name.
  if (!_matrix) _matrix = std::make_shared<nme::geom::Matrix>();
  if (!_rect) _rect = std::make_shared<nme::geom::Rectangle>();
  int w = src.get_width(), h = src.get_height();
  _rect->width = w;
  _rect->height = h;
  if (w <= 0 && h <= 0) return;
  // Each level is averaged from these full-size pixels, not from the level before, so rounding
  // errors do not build up.
  const nme::backend::PixelView pixels = src.nmePixels();
  // An 8 × 2 source gives 8 × 2, 4 × 1, 2 × 1 and 1 × 1. The shorter side shifts down to 0 and is
  // raised to 1 when the bitmap is made.
  for (int level = 0;; ++level) {
    auto bitmap = std::make_shared<nme::display::BitmapData>(std::max(w, 1), std::max(h, 1), alpha, 0);
    _matrix->a = _rect->width / src.get_width();
    _matrix->d = _rect->height / src.get_height();
    averageInto(pixels, *bitmap, alpha);
    if (texture2D) texture2D->uploadFromBitmapData(bitmap, level);
    else cube->uploadFromBitmapData(bitmap, side, level);
    _rect->width = w > 3 ? (w >> 1) : 1;
    _rect->height = h > 3 ? (h >> 1) : 1;
    // Tested after the upload, so the 1 × 1 level is included.
    if (w <= 1 && h <= 1) break;
    w >>= 1;
    h >>= 1;
  }
}

QN_REGISTER_CLASS(MipmapGenerator, "q3d.materials.utils.MipmapGenerator", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = MipmapGenerator;
  c.staticMethod("generateMipMaps", &T::generateMipMaps);
  c.staticField("_matrix", &T::_matrix);
  c.staticField("_rect", &T::_rect);
}

}  // namespace q3d::materials::utils
