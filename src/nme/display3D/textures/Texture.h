#pragma once

#include "nme/display3D/textures/TextureBase.h"

namespace nme::display3D {
class Context3D;
}

namespace nme::display3D::textures {

class Texture : public TextureBase {
  QN_OBJECT(Texture)
 public:
  Texture(Context3D& context, int width, int height, bool optimizeForRenderToTexture);
  void uploadFromBitmapData(const display::BitmapDataPtr& source, int miplevel = 0);
  // R, G, B, A bytes (as BitmapData.getRGBAPixels gives them), top row first.
  void uploadFromUInt8Array(const std::vector<std::uint8_t>& rgba, int miplevel = 0);
  // Completes the mip chain from level 0, as uploaded.
  void generateMipmaps();
  // Compressed uploads are accepted and ignored: the texture keeps its content.
  void uploadCompressedTextureFromByteArray(const rt::Dynamic& data, int byteArrayOffset = 0, bool async = false) {}
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace nme::display3D::textures
