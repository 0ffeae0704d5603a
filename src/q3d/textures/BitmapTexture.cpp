/*
 * Feeds a 2D texture from a bitmap. Setting the bitmap checks it and fetches its RGBA pixels at
 * once; uploadContent later sends that array and has the remaining mip levels generated if wanted.
 * Separately, textures of equal size share one scratch bitmap, the mip map holder, through static
 * tables with a use count, and dispose gives up this texture's share.
 */
#include "q3d/textures/BitmapTexture.h"

#include "nme/errors/Error.h"
#include "nme/utils/ByteArray.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

using tools::utils::TextureUtils;

// Indexed by width, then height: the holder for 256 x 128 sits at [256][128], and its use count at
// the same place in the second table.
std::vector<std::vector<BitmapTexture::BitmapDataPtr>> BitmapTexture::_mipMaps;
std::vector<std::vector<int>> BitmapTexture::_mipMapUses;

BitmapTexture::BitmapTexture(const BitmapDataPtr& bitmapData, bool generateMipmaps) : _generateMipmaps(generateMipmaps) {
  // Without this check a null bitmap would equal the still unset member, set_bitmapData would
  // return early, and the size read below would go through a null pointer.
  rt::deref(bitmapData);  // a texture needs a bitmap
  set_bitmapData(bitmapData);
  setSize(_bitmapData->get_width(), _bitmapData->get_height());
  _hasMipmaps = generateMipmaps;
}

BitmapTexture::BitmapDataPtr BitmapTexture::set_bitmapData(const BitmapDataPtr& value) {
  // Setting the same bitmap again does nothing: its pixels are not fetched anew, even if they were
  // changed in the meantime.
  if (value == _bitmapData) return nullptr;
  if (!TextureUtils::isBitmapDataValid(value))
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "Invalid bitmapData: Width and height must be power of 2 and " + TextureUtils::boundText()));
  const nme::display::BitmapData& bitmap = rt::deref(value);
  if (bitmap.nmeDisposed()) throw rt::Error("Invalid bitmapData: the bitmap has been disposed");
  invalidateContent();
  setSize(bitmap.get_width(), bitmap.get_height());
  _bitmapData = value;
  // The upload uses this array, so the bitmap may be disposed once it is set, as the built-in font
  // does.
  _bitmapDataArray = bitmap.getRGBAPixels()->data;
  return value;
}

void BitmapTexture::uploadContent(const TextureBasePtr& texture) {
  auto* target = dynamic_cast<nme::display3D::textures::Texture*>(texture.get());
  if (!target) throw rt::Error("Invalid Cast: a bitmap texture fills 2D textures only");
  target->uploadFromUInt8Array(_bitmapDataArray, 0);
  // Only level 0 is given: a texture that reports mip levels has the rest
  // of its chain derived from it, so that mip filtering has levels to use.
  if (_hasMipmaps) target->generateMipmaps();
}

void BitmapTexture::dispose() {
  Texture2DBase::dispose();
  if (_mipMapHolder) freeMipMapHolder();
}

// Takes a share in the holder of the bitmap's size. Two 256 x 128 textures bring the count to 2;
// the first release leaves 1 and the bitmap alive, the second reaches 0 and disposes it.
void BitmapTexture::getMipMapHolder() {
  const nme::display::BitmapData& source = rt::deref(_bitmapData);
  const int w = source.get_width(), h = source.get_height();
  if (_mipMapHolder) {
    // A holder of the right size is already counted for this texture; counting it again would keep
    // it from ever reaching 0.
    if (_mipMapHolder->get_width() == w && _mipMapHolder->get_height() == h) return;
    // The bitmap was replaced by one of another size, so the share in the old size is returned
    // first.
    freeMipMapHolder();
  }
  const auto uw = static_cast<std::size_t>(w), uh = static_cast<std::size_t>(h);
  // The two lists may have been written by name: each is grown on its own.
  if (_mipMaps.size() <= uw) _mipMaps.resize(uw + 1);
  if (_mipMapUses.size() <= uw) _mipMapUses.resize(uw + 1);
  if (_mipMaps[uw].size() <= uh) _mipMaps[uw].resize(uh + 1);
  if (_mipMapUses[uw].size() <= uh) _mipMapUses[uw].resize(uh + 1, 0);
  if (!_mipMaps[uw][uh]) {
    _mipMaps[uw][uh] = std::make_shared<nme::display::BitmapData>(w, h, true);
    // Set rather than incremented, so a count left over from earlier cannot carry into the new
    // bitmap.
    _mipMapUses[uw][uh] = 1;
  } else {
    ++_mipMapUses[uw][uh];
  }
  _mipMapHolder = _mipMaps[uw][uh];
}

void BitmapTexture::freeMipMapHolder() {
  if (!_mipMapHolder) return;
  const auto w = static_cast<std::size_t>(_mipMapHolder->get_width());
  const auto h = static_cast<std::size_t>(_mipMapHolder->get_height());
  // Given back once only: the holder is dropped, so a second call cannot
  // release a bitmap that other textures still hold.
  _mipMapHolder = nullptr;
  // The tables can be replaced by name, so the slot may no longer exist.
  if (w >= _mipMapUses.size() || h >= _mipMapUses[w].size()) return;
  if (--_mipMapUses[w][h] == 0 && w < _mipMaps.size() && h < _mipMaps[w].size()) {
    if (_mipMaps[w][h]) _mipMaps[w][h]->dispose();
    _mipMaps[w][h] = nullptr;
  }
}

QN_REGISTER_CLASS(BitmapTexture, "q3d.textures.BitmapTexture", Texture2DBase) {
  using T = BitmapTexture;
  c.ctor<T::BitmapDataPtr, bool>(rt::declared, rt::declared);
  c.prop("bitmapData", &T::get_bitmapData, &T::set_bitmapData);
  // Has no setter: the choice is made at construction, where it also sets _hasMipmaps.
  c.prop("generateMipmaps", &T::get_generateMipmaps);
  c.field("_bitmapData", &T::_bitmapData, rt::notNull);
  c.field("_mipMapHolder", &T::_mipMapHolder, rt::notNull);
  c.field("_generateMipmaps", &T::_generateMipmaps);
  c.field("_bitmapDataArray", &T::_bitmapDataArray);
  c.staticField("_mipMaps", &T::_mipMaps);
  c.staticField("_mipMapUses", &T::_mipMapUses);
  c.method("getMipMapHolder", &T::getMipMapHolder);
  c.method("freeMipMapHolder", &T::freeMipMapHolder);
}

}  // namespace q3d::textures
