#pragma once

#include "q3d/textures/Texture2DBase.h"

namespace q3d::textures {

// A 2D texture that is rendered into: made with the render-to-texture hint,
// never uploaded. Its sides are powers of two.
class RenderTexture : public Texture2DBase {
  QN_OBJECT(RenderTexture)
 public:
  static constexpr int DEFAULT_SIZE = 1;  // width and height

  RenderTexture(int width = DEFAULT_SIZE, int height = DEFAULT_SIZE);

  // Refuse sides that are not powers of two up to TextureUtils.MAX_SIZE.
  int set_width(int value) override;
  int set_height(int value) override;

  void uploadContent(const TextureBasePtr&) override {}
  TextureBasePtr createTexture(const Context3DPtr& context) override;
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

}  // namespace q3d::textures
