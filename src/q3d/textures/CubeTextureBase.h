#pragma once

#include "q3d/textures/TextureProxyBase.h"

namespace q3d::textures {

// A cube texture asset: six square faces of one edge length, `size`.
class CubeTextureBase : public TextureProxyBase {
  QN_OBJECT(CubeTextureBase)
 public:
  CubeTextureBase() = default;
  int get_size() const { return _width; }
  TextureBasePtr createTexture(const Context3DPtr& context) override;
};

using CubeTextureBasePtr = std::shared_ptr<CubeTextureBase>;

}  // namespace q3d::textures
