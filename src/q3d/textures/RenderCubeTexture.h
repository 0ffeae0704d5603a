#pragma once

#include "q3d/textures/CubeTextureBase.h"

namespace q3d::textures {

// A cube texture that is rendered into, face by face: made with the
// render-to-texture hint, never uploaded.
class RenderCubeTexture : public CubeTextureBase {
  QN_OBJECT(RenderCubeTexture)
 public:
  explicit RenderCubeTexture(int size = 1);

  // Refuses an edge that is not a power of two up to TextureUtils.MAX_SIZE.
  int set_size(int value);

  void uploadContent(const TextureBasePtr&) override {}
  TextureBasePtr createTexture(const Context3DPtr& context) override;
};

using RenderCubeTexturePtr = std::shared_ptr<RenderCubeTexture>;

}  // namespace q3d::textures
