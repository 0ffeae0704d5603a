#pragma once

#include <array>
#include <cstdint>

#include "nme/backend/Pixels.h"
#include "nme/backend/gl/Resource.h"

namespace nme::backend::gl {

// A 2D or cube texture, RGBA8. Row 0 of an upload is v = 0, the top of the
// image; rendering into the texture keeps that orientation. Sampling uses only
// the mip levels uploaded (or derived) without a gap from level 0, so a mip
// filter on a texture with level 0 alone samples level 0 instead of black.
class GpuTexture : public Resource {
 public:
  GpuTexture(GpuContext& ctx, int width, int height, bool cube, bool renderTarget);
  ~GpuTexture() override;

  int width() const { return width_; }
  int height() const { return height_; }
  bool cube() const { return cube_; }
  bool renderTarget() const { return renderTarget_; }
  std::uint32_t id() const { return id_; }
  std::uint32_t target() const;
  int levels() const { return levels_; }  // usable mip levels

  // Unpremultiplied R, G, B, A bytes, top row first, of exactly the level's size.
  void uploadRGBA(int face, int level, const std::uint8_t* rgba, int width, int height);
  // Premultiplied 0xAARRGGBB words (the layout of a bitmap), of exactly the level's size.
  void uploadPremultipliedARGB(int face, int level, const PixelView& pixels);
  // Derives every level below 0 from level 0, on each face, so that a mip
  // filter has a whole chain to sample.
  void generateMipmaps();

  // The framebuffer that renders into a face, made on first use.
  std::uint32_t framebuffer(int face, std::uint32_t depthStencil);

 protected:
  void release() override;

 private:
  void checkLevel(int face, int level, int width, int height) const;
  void updateLevels();

  int width_, height_;
  bool cube_, renderTarget_;
  std::uint32_t id_ = 0;
  std::array<std::uint32_t, 6> uploaded_{};  // bit k: level k of that face holds data
  int levels_ = 1;
  std::array<std::uint32_t, 6> fbo_{};
  std::array<std::uint32_t, 6> fboDepth_{};
};

}  // namespace nme::backend::gl
