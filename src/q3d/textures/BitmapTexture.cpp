#include "q3d/textures/BitmapTexture.h"

#include "nme/errors/Error.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

namespace {
bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
}  // namespace

BitmapTexture::BitmapTexture(const nme::display::BitmapDataPtr& bitmapData, bool generateMipmaps)
    : _generateMipmaps(generateMipmaps) {
  set_bitmapData(bitmapData);
}

bool BitmapTexture::isBitmapDataValid(const nme::display::BitmapData& b) {
  return powerOfTwo(b.get_width()) && powerOfTwo(b.get_height()) && b.get_width() <= MAX_SIZE &&
         b.get_height() <= MAX_SIZE;
}

nme::display::BitmapDataPtr BitmapTexture::set_bitmapData(const nme::display::BitmapDataPtr& b) {
  if (!isBitmapDataValid(rt::deref(b)))
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "Invalid bitmapData: Width and height must be power of 2 and cannot exceed 2048"));
  return _bitmapData = b;
}

QN_REGISTER_CLASS(BitmapTexture, "q3d.textures.BitmapTexture", rt::Object) {
  c.ctor<nme::display::BitmapDataPtr, bool>(nullptr, true);
  c.prop("bitmapData", &BitmapTexture::get_bitmapData, &BitmapTexture::set_bitmapData);
  c.prop("generateMipmaps", &BitmapTexture::get_generateMipmaps);
}

}  // namespace q3d::textures
