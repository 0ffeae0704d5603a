/*
 * Makes a 2D texture from parsed ATF data. Setting the data fixes size, format and mip flag;
 * createTexture then allocates a matching platform texture and uploadContent fills it from the
 * kept bytes.
 */
#include "q3d/textures/ATFTexture.h"

#include <vector>

#include "nme/display3D/textures/Texture.h"
#include "nme/errors/Error.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

ATFTexture::ATFTexture(const std::shared_ptr<nme::utils::ByteArray>& byteArray) {
  set_atfData(std::make_shared<ATFData>(byteArray));
}

ATFDataPtr ATFTexture::set_atfData(const ATFDataPtr& value) {
  const ATFData& atf = rt::deref(value);
  // Checked before any member changes, so refused cube data leaves the previous data and size in
  // place.
  if (atf.type == ATFData::TYPE_CUBE)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>("ATF data of a cube texture cannot make a 2D texture"));
  _atfData = value;
  invalidateContent();
  setSize(atf.width, atf.height);
  _format = atf.format;
  _hasMipmaps = atf.numTextures > 1;
  return value;
}

void ATFTexture::uploadContent(const TextureBasePtr& texture) {
  auto* target = dynamic_cast<nme::display3D::textures::Texture*>(texture.get());
  if (!target) throw rt::Error("Invalid Cast: an ATF texture fills 2D textures only");
  // White must go in first, or it would overwrite the compressed upload. A 256 x 128 texture takes
  // 131072 bytes; the cast comes first so that the product is not computed in int.
  target->uploadFromUInt8Array(std::vector<std::uint8_t>(static_cast<std::size_t>(_width) * _height * 4, 0xFF), 0);
  target->uploadCompressedTextureFromByteArray(rt::Dynamic::fromObject(rt::deref(_atfData).data), 0, false);
}

ATFTexture::TextureBasePtr ATFTexture::createTexture(const Context3DPtr& context) {
  return rt::deref(context).createTexture(_width, _height, rt::deref(_atfData).format, false);
}

QN_REGISTER_CLASS(ATFTexture, "q3d.textures.ATFTexture", Texture2DBase) {
  using T = ATFTexture;
  c.ctor<std::shared_ptr<nme::utils::ByteArray>>(rt::declared);
  c.prop("atfData", &T::get_atfData, &T::set_atfData);
  c.field("_atfData", &T::_atfData);
}

}  // namespace q3d::textures
