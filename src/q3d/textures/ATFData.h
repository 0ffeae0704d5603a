#pragma once

#include <memory>

#include "nme/display3D/Enums.h"
#include "nme/utils/ByteArray.h"
#include "rt/Object.h"

namespace q3d::textures {

// The header of an ATF texture file: kind, pixel format, size and number of
// stored textures; the bytes are kept whole for the upload. Files come from
// outside, so every header value is checked before it is trusted: sizes up
// to TextureUtils.MAX_SIZE, a count within the mip chain of that size and
// within the bytes that follow the header.
class ATFData : public rt::Object {
  QN_OBJECT(ATFData)
 public:
  static constexpr int TYPE_NORMAL = 0;
  static constexpr int TYPE_CUBE = 1;

  explicit ATFData(const std::shared_ptr<nme::utils::ByteArray>& data = nullptr);

  int type = TYPE_NORMAL;
  nme::display3D::Context3DTextureFormat format = nme::display3D::Context3DTextureFormat::BGRA;
  int width = 0;
  int height = 0;
  int numTextures = 0;
  std::shared_ptr<nme::utils::ByteArray> data;
};

using ATFDataPtr = std::shared_ptr<ATFData>;

}  // namespace q3d::textures
