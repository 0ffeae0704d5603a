#pragma once

#include <memory>

#include "nme/backend/gl/GpuTexture.h"
#include "nme/display/BitmapData.h"
#include "nme/events/EventDispatcher.h"

namespace nme::display3D::textures {

// A GPU texture: 2D (Texture) or cube (CubeTexture).
class TextureBase : public events::EventDispatcher {
  QN_OBJECT(TextureBase)
 public:
  void dispose() { texture_->dispose(); }
  backend::gl::GpuTexture& nmeTexture() { return *texture_; }

 protected:
  explicit TextureBase(std::unique_ptr<backend::gl::GpuTexture> t) : texture_(std::move(t)) {}
  // One face and level from a bitmap of exactly that level's size.
  void uploadBitmap(const display::BitmapDataPtr& source, int side, int miplevel);

 private:
  std::unique_ptr<backend::gl::GpuTexture> texture_;
};

using TextureBasePtr = std::shared_ptr<TextureBase>;

}  // namespace nme::display3D::textures
