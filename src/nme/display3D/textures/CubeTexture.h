#pragma once

#include "nme/display3D/textures/TextureBase.h"

namespace nme::display3D {
class Context3D;
}

namespace nme::display3D::textures {

// Six square faces, side 0 to 5 in the order +X, -X, +Y, -Y, +Z, -Z.
class CubeTexture : public TextureBase {
  QN_OBJECT(CubeTexture)
 public:
  CubeTexture(Context3D& context, int size, bool optimizeForRenderToTexture);
  void uploadFromBitmapData(const display::BitmapDataPtr& source, int side, int miplevel = 0) {
    uploadBitmap(source, side, miplevel);
  }
  void uploadCompressedTextureFromByteArray(const rt::Dynamic& data, int byteArrayOffset = 0, bool async = false) {}
};

using CubeTexturePtr = std::shared_ptr<CubeTexture>;

}  // namespace nme::display3D::textures
