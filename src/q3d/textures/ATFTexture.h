#pragma once

#include "q3d/textures/ATFData.h"
#include "q3d/textures/Texture2DBase.h"

namespace q3d::textures {

// A 2D texture of the size and format of an ATF file. The platform takes
// the compressed data without decoding it, so each texture is first filled
// with opaque white: its content is defined whatever the platform does.
class ATFTexture : public Texture2DBase {
  QN_OBJECT(ATFTexture)
 public:
  explicit ATFTexture(const std::shared_ptr<nme::utils::ByteArray>& byteArray = nullptr);

  const ATFDataPtr& get_atfData() const { return _atfData; }
  // Size, format and mip presence all follow the new data; cube data is
  // refused, this texture being 2D.
  ATFDataPtr set_atfData(const ATFDataPtr& value);

  void uploadContent(const TextureBasePtr& texture) override;
  TextureBasePtr createTexture(const Context3DPtr& context) override;

  ATFDataPtr _atfData;
};

using ATFTexturePtr = std::shared_ptr<ATFTexture>;

}  // namespace q3d::textures
