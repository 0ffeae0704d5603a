#pragma once

#include <memory>

#include "nme/display3D/Context3D.h"
#include "nme/display3D/IndexBuffer3D.h"
#include "nme/display3D/VertexBuffer3D.h"
#include "nme/events/EventDispatcher.h"

namespace q3d::core::managers {

// One GPU context slot as the engine draws through it: its slot number,
// its current context and the factory of its buffers, which counts what
// it makes and what is disposed again.
class Stage3DProxy : public nme::events::EventDispatcher {
  QN_OBJECT(Stage3DProxy)
 public:
  static constexpr int SLOTS = 8;

  explicit Stage3DProxy(int stage3DIndex = 0, nme::display3D::Context3DPtr context = nullptr);

  int get_stage3DIndex() const { return stage3DIndex_; }
  const nme::display3D::Context3DPtr& get_context3D() const { return context_; }
  // A new context for the slot (after a loss the old one is gone);
  // announced as created the first time, as recreated after that.
  void setContext3D(nme::display3D::Context3DPtr context);

  nme::display3D::IndexBuffer3DPtr createIndexBuffer(int numIndices);
  nme::display3D::VertexBuffer3DPtr createVertexBuffer(int numVertices, int data32PerVertex);
  static void disposeIndexBuffer(const nme::display3D::IndexBuffer3DPtr& buffer);
  static void disposeVertexBuffer(const nme::display3D::VertexBuffer3DPtr& buffer);

  static int indexBufferCount;
  static int vertexBufferCount;

  // The profile name handed to shader code generators.
  const std::string& get_profile() const { return profile_; }
  std::string set_profile(const std::string& p) { return profile_ = p; }

  // Render target: a texture, or null for the back buffer.
  const nme::display3D::textures::TextureBasePtr& get_renderTarget() const { return renderTarget_; }
  int get_renderSurfaceSelector() const { return renderSurfaceSelector_; }
  bool get_enableDepthAndStencil() const { return enableDepthAndStencil_; }
  void setRenderTarget(const nme::display3D::textures::TextureBasePtr& target, bool enableDepthAndStencil = false,
                       int surfaceSelector = 0);
  const nme::geom::RectanglePtr& get_scissorRect() const { return scissorRect_; }
  nme::geom::RectanglePtr set_scissorRect(const nme::geom::RectanglePtr& rect);
  int get_width() const;
  int get_height() const;
  // Counts the draw call and draws on the current context.
  void drawTriangles(const nme::display3D::IndexBuffer3DPtr& indexBuffer, int firstIndex = 0, int numTriangles = -1);
  static int drawCalls;

 private:
  std::string profile_ = "baseline";
  nme::display3D::textures::TextureBasePtr renderTarget_;
  int renderSurfaceSelector_ = 0;
  bool enableDepthAndStencil_ = false;
  nme::geom::RectanglePtr scissorRect_;
  int stage3DIndex_;
  nme::display3D::Context3DPtr context_;
  bool hadContext_;
};

using Stage3DProxyPtr = std::shared_ptr<Stage3DProxy>;

}  // namespace q3d::core::managers
