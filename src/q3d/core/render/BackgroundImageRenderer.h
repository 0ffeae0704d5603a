#pragma once

#include <memory>
#include <string>

#include "nme/display3D/Context3D.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "rt/Object.h"

namespace q3d::textures {
class Texture2DBase;
using Texture2DBasePtr = std::shared_ptr<Texture2DBase>;
}

namespace q3d::core::render {

// Draws a renderer's background image: one textured quad over the
// render's scissor rectangle (or the whole target), made on the proxy's
// context at first use and made again for a new proxy or context.
class BackgroundImageRenderer : public rt::Object {
  QN_OBJECT(BackgroundImageRenderer)
 public:
  explicit BackgroundImageRenderer(const managers::Stage3DProxyPtr& stage3DProxy = nullptr);
  ~BackgroundImageRenderer() override;

  const managers::Stage3DProxyPtr& get_stage3DProxy() const { return _stage3DProxy; }
  // Another proxy releases the program and buffers of the old one.
  managers::Stage3DProxyPtr set_stage3DProxy(const managers::Stage3DProxyPtr& value);
  const textures::Texture2DBasePtr& get_texture() const { return _texture; }
  textures::Texture2DBasePtr set_texture(const textures::Texture2DBasePtr& value) { return _texture = value; }

  void removeBuffers();
  std::string getVertexCode() const;
  // "Null Object Reference" without a texture.
  std::string getFragmentCode() const;
  void initBuffers(const nme::display3D::Context3DPtr& context);
  // Draws the quad; nothing without a proxy, context or texture.
  void render();
  void dispose() { removeBuffers(); }

  nme::display3D::Program3DPtr _program3d;
  textures::Texture2DBasePtr _texture;
  nme::display3D::IndexBuffer3DPtr _indexBuffer;
  nme::display3D::VertexBuffer3DPtr _vertexBuffer;
  managers::Stage3DProxyPtr _stage3DProxy;
  nme::display3D::Context3DPtr _context;

 private:
  // The context the program and buffers were made on.
  std::weak_ptr<nme::display3D::Context3D> _builtFor;
};

using BackgroundImageRendererPtr = std::shared_ptr<BackgroundImageRenderer>;

}  // namespace q3d::core::render
