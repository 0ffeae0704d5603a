#pragma once

#include "q3d/textures/TextureProxyBase.h"

namespace q3d::textures {

// A 2D texture asset: its GPU textures are plain 2D BGRA textures of its size.
class Texture2DBase : public TextureProxyBase {
  QN_OBJECT(Texture2DBase)
 public:
  Texture2DBase() = default;
  TextureBasePtr createTexture(const Context3DPtr& context) override;
};

using Texture2DBasePtr = std::shared_ptr<Texture2DBase>;

}  // namespace q3d::textures
