/*
 * Creates, fills and frees the GL texture behind a 2D or cube image, and hands out the
 * framebuffers that draw into it. Uploads bind the texture, replace one level of one face, mark it
 * in uploaded_ and let updateLevels move GL's maximum level; premultiplied bitmaps are converted
 * first and then take the same path. Framebuffers are made per face on demand and kept until
 * release, which deletes them together with the texture.
 */
#include "nme/backend/gl/GpuTexture.h"

#include <algorithm>
#include <vector>

#include "nme/backend/Pixels.h"
#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GpuContext.h"
#include "rt/Error.h"

namespace nme::backend::gl {
namespace {

// Image calls name a single face, while binding and parameters use target(). GL numbers the six
// faces consecutively from positive X, so face 3 of a cube is negative Y.
GLenum faceTarget(bool cube, int face) {
  return cube ? static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
}

}  // namespace

GpuTexture::GpuTexture(GpuContext& ctx, int width, int height, bool cube, bool renderTarget)
    : Resource(ctx, cube ? "cube texture" : "texture"), width_(width), height_(height), cube_(cube), renderTarget_(renderTarget) {
  int maxSize = std::min(4096, Device::get().limits().maxTextureSize);
  if (width < 1 || height < 1 || width > maxSize || height > maxSize)
    throw rt::Error("Texture size " + std::to_string(width) + " x " + std::to_string(height) + " is not within 1 to " +
                    std::to_string(maxSize));
  if (cube && width != height) throw rt::Error("A cube texture is square");
  ctx.makeCurrent();
  GLuint id = 0;
  QN_GL(glGenTextures, 1, &id);
  id_ = id;
  GlState& st = Device::get().state();
  st.bindTextureForUpload(target(), id_);
  // Level 0 starts transparent black, so a texture sampled before its upload is defined.
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>(width) * height * 4, 0);
  for (int f = 0; f < (cube ? 6 : 1); ++f)
    QN_GL(glTexImage2D, faceTarget(cube, f), 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
  QN_GL(glTexParameteri, target(), GL_TEXTURE_MAX_LEVEL, 0);
}

GpuTexture::~GpuTexture() {
  if (context()) release();
}

std::uint32_t GpuTexture::target() const { return cube_ ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }

void GpuTexture::release() {
  Device& d = Device::get();
  for (std::uint32_t f : fbo_) d.deleteObject(Device::ObjectKind::Framebuffer, f);
  fbo_ = {};
  if (id_) d.deleteObject(Device::ObjectKind::Texture, id_);
  id_ = 0;
}

void GpuTexture::checkLevel(int face, int level, int width, int height) const {
  if (face < 0 || face >= (cube_ ? 6 : 1)) throw rt::Error("Cube texture side " + std::to_string(face) + " is not 0 to 5");
  // Sizes are below 2^13: level 13 and up (and any shift of 31 or more) is past the last.
  if (level < 0 || level > 30 || (level > 0 && (width_ >> level) == 0 && (height_ >> level) == 0))
    throw rt::Error("Mip level " + std::to_string(level) + " does not exist in a " + std::to_string(width_) + " x " +
                    std::to_string(height_) + " texture");
  // Each side halves on its own and stops at 1: level 2 of an 8 x 2 texture is 2 x 1, level 3 is 1
  // x 1, and level 4 is rejected above because both shifts give 0.
  int lw = std::max(1, width_ >> level), lh = std::max(1, height_ >> level);
  if (width != lw || height != lh)
    throw rt::Error("Mip level " + std::to_string(level) + " of a " + std::to_string(width_) + " x " +
                    std::to_string(height_) + " texture is " + std::to_string(lw) + " x " + std::to_string(lh) +
                    ", not " + std::to_string(width) + " x " + std::to_string(height));
}

void GpuTexture::uploadRGBA(int face, int level, const std::uint8_t* rgba, int width, int height) {
  live();
  checkLevel(face, level, width, height);
  Device::get().state().bindTextureForUpload(target(), id_);
  QN_GL(glTexImage2D, faceTarget(cube_, face), level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // checkLevel keeps level at 30 or less, so the shift stays in range. Uploading a level again
  // leaves the mask as it was.
  uploaded_[static_cast<std::size_t>(face)] |= 1u << level;
  updateLevels();
}

void GpuTexture::uploadPremultipliedARGB(int face, int level, const PixelView& pixels) {
  const int width = pixels.width, height = pixels.height;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels.row(y);
    for (int x = 0; x < width; ++x, out += 4) {
      // The shifts below take the result as 0xAARRGGBB: an unpremultiplied 0x80FF0000 is stored as
      // FF 00 00 80.
      std::uint32_t p = unpremultiply(row[x]);
      out[0] = static_cast<std::uint8_t>(p >> 16);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p);
      out[3] = static_cast<std::uint8_t>(p >> 24);
    }
  }
  uploadRGBA(face, level, rgba.data(), width, height);
}

void GpuTexture::generateMipmaps() {
  live();
  Device::get().state().bindTextureForUpload(target(), id_);
  int n = 1;
  while ((width_ >> n) > 0 || (height_ >> n) > 0) ++n;
  // n counts the levels down to 1 x 1: 8 x 2 gives n = 4 and mask 0b1111.
  const std::uint32_t all = n >= 32 ? ~0u : (1u << n) - 1;
  for (int f = 0; f < (cube_ ? 6 : 1); ++f) uploaded_[static_cast<std::size_t>(f)] |= all;
  // The maximum level first: the derived levels stop at it.
  updateLevels();
  QN_GL(glGenerateMipmap, target());
}

// Counts each face's levels from 0 up to the first gap and keeps the smallest count: a mask of
// 0b1011 gives 2, so the maximum level becomes 1. The parameter goes to whichever texture is bound
// to target(), so callers bind this one first.
void GpuTexture::updateLevels() {
  int levels = 32;
  for (int f = 0; f < (cube_ ? 6 : 1); ++f) {
    int n = 0;
    while (n < 32 && (uploaded_[static_cast<std::size_t>(f)] & (1u << n))) ++n;
    levels = std::min(levels, n);
  }
  // A cube face without an upload counts 0, yet its level 0 has had storage since the constructor.
  levels = std::max(levels, 1);
  if (levels == levels_) return;
  levels_ = levels;
  QN_GL(glTexParameteri, target(), GL_TEXTURE_MAX_LEVEL, levels - 1);
}

std::uint32_t GpuTexture::framebuffer(int face, std::uint32_t depthStencil) {
  auto f = static_cast<std::size_t>(face);
  GlState& st = Device::get().state();
  if (!fbo_[f]) {
    GLuint fbo = 0;
    QN_GL(glGenFramebuffers, 1, &fbo);
    fbo_[f] = fbo;
    st.bindFramebuffer(fbo);
    QN_GL(glFramebufferTexture2D, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, faceTarget(cube_, face), id_, 0);
  }
  st.bindFramebuffer(fbo_[f]);
  // A new framebuffer has no depth attachment, which matches the initial 0; passing 0 later
  // detaches the buffer.
  if (fboDepth_[f] != depthStencil) {
    fboDepth_[f] = depthStencil;
    QN_GL(glFramebufferRenderbuffer, GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
  }
  return fbo_[f];
}

}  // namespace nme::backend::gl
