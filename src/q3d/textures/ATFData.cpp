#include "q3d/textures/ATFData.h"

#include <algorithm>

#include "nme/errors/Error.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

namespace {
[[noreturn]] void refuse(const std::string& message) {
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>(message));
}

// The side of a stored size exponent, refused beyond the largest texture
// (and beyond what any GPU takes, whatever MAX_SIZE was set to).
int side(int exponent) {
  const int max = std::min(tools::utils::TextureUtils::MAX_SIZE, 16384);
  if (exponent > 14 || (1 << exponent) > max)
    refuse("Invalid ATF size: Width and height must not exceed " + std::to_string(max));
  return 1 << exponent;
}
}  // namespace

ATFData::ATFData(const std::shared_ptr<nme::utils::ByteArray>& bytes) {
  nme::utils::ByteArray& in = rt::deref(bytes);
  const std::string signature = in.readUTFBytes(3);
  if (signature != "ATF") refuse("ATF parsing error, unknown format " + signature);
  in.set_position(6);
  in.set_position(in.readUnsignedByte() == 0xFF ? 12 : 6);
  const int t = in.readUnsignedByte();
  const int kind = t >> 7, code = t & 0x7F;
  // Only the uncompressed and the compressed kinds are taken, not the
  // compressed one with alpha.
  if (code > 3) refuse("Invalid ATF format");
  format = code <= 1 ? nme::display3D::Context3DTextureFormat::BGRA : nme::display3D::Context3DTextureFormat::COMPRESSED;
  type = kind == 0 ? TYPE_NORMAL : TYPE_CUBE;
  width = side(in.readUnsignedByte());
  height = side(in.readUnsignedByte());
  numTextures = in.readUnsignedByte();
  // A stored texture per mip level, down to 1 x 1: no more than that, and
  // each of them at least one byte of the data behind the header.
  int levels = 1;
  for (int s = std::max(width, height); s > 1; s >>= 1) ++levels;
  if (numTextures < 1 || numTextures > levels)
    refuse("Invalid ATF texture count " + std::to_string(numTextures) + " for " + std::to_string(width) + " x " +
           std::to_string(height));
  const int faces = type == TYPE_CUBE ? 6 : 1;
  if (in.get_bytesAvailable() < numTextures * faces) refuse("ATF parsing error, the texture data is truncated");
  data = bytes;
}

QN_REGISTER_CLASS(ATFData, "q3d.textures.ATFData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = ATFData;
  c.ctor<std::shared_ptr<nme::utils::ByteArray>>(rt::declared);
  c.staticField("TYPE_NORMAL", &T::TYPE_NORMAL);
  c.staticField("TYPE_CUBE", &T::TYPE_CUBE);
  c.field("type", &T::type);
  c.field("format", &T::format);
  c.field("width", &T::width);
  c.field("height", &T::height);
  c.field("numTextures", &T::numTextures);
  c.field("data", &T::data);
}

}  // namespace q3d::textures
