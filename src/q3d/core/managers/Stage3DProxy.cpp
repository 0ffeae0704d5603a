#include "q3d/core/managers/Stage3DProxy.h"

#include "q3d/events/Stage3DEvent.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::managers {

int Stage3DProxy::indexBufferCount = 0;
int Stage3DProxy::vertexBufferCount = 0;
int Stage3DProxy::drawCalls = 0;

Stage3DProxy::Stage3DProxy(int stage3DIndex, nme::display3D::Context3DPtr context)
    : stage3DIndex_(stage3DIndex), context_(std::move(context)), hadContext_(context_ != nullptr) {
  if (stage3DIndex < 0 || stage3DIndex >= SLOTS) throw rt::Error("Stage3D index out of range: " + std::to_string(stage3DIndex));
}

void Stage3DProxy::setContext3D(nme::display3D::Context3DPtr context) {
  if (!context) {
    context_.reset();
    return;
  }
  const bool hadOne = hadContext_;
  context_ = std::move(context);
  hadContext_ = true;
  dispatchEvent(std::make_shared<events::Stage3DEvent>(hadOne ? events::Stage3DEvent::CONTEXT3D_RECREATED
                                                              : events::Stage3DEvent::CONTEXT3D_CREATED));
}

nme::display3D::IndexBuffer3DPtr Stage3DProxy::createIndexBuffer(int numIndices) {
  ++indexBufferCount;
  return rt::deref(context_).createIndexBuffer(numIndices);
}

nme::display3D::VertexBuffer3DPtr Stage3DProxy::createVertexBuffer(int numVertices, int data32PerVertex) {
  ++vertexBufferCount;
  return rt::deref(context_).createVertexBuffer(numVertices, data32PerVertex);
}

void Stage3DProxy::disposeIndexBuffer(const nme::display3D::IndexBuffer3DPtr& buffer) {
  rt::deref(buffer).dispose();
  --indexBufferCount;
}

void Stage3DProxy::disposeVertexBuffer(const nme::display3D::VertexBuffer3DPtr& buffer) {
  rt::deref(buffer).dispose();
  --vertexBufferCount;
}

void Stage3DProxy::setRenderTarget(const nme::display3D::textures::TextureBasePtr& target, bool enableDepthAndStencil,
                                   int surfaceSelector) {
  if (renderTarget_ == target && enableDepthAndStencil_ == enableDepthAndStencil &&
      renderSurfaceSelector_ == surfaceSelector)
    return;
  renderTarget_ = target;
  enableDepthAndStencil_ = enableDepthAndStencil;
  renderSurfaceSelector_ = surfaceSelector;
  if (!context_) return;
  if (target)
    context_->setRenderToTexture(target, enableDepthAndStencil, 0, surfaceSelector);
  else
    context_->setRenderToBackBuffer();
}

nme::geom::RectanglePtr Stage3DProxy::set_scissorRect(const nme::geom::RectanglePtr& rect) {
  scissorRect_ = rect;
  if (context_) context_->setScissorRectangle(rect);
  return rect;
}

int Stage3DProxy::get_width() const { return context_ ? context_->get_backBufferWidth() : 0; }
int Stage3DProxy::get_height() const { return context_ ? context_->get_backBufferHeight() : 0; }

void Stage3DProxy::drawTriangles(const nme::display3D::IndexBuffer3DPtr& indexBuffer, int firstIndex, int numTriangles) {
  ++drawCalls;
  rt::deref(context_).drawTriangles(indexBuffer, firstIndex, numTriangles);
}

QN_REGISTER_CLASS(Stage3DProxy, "q3d.core.managers.Stage3DProxy", nme::events::EventDispatcher) {
  c.ctor<int, nme::display3D::Context3DPtr>(0, nullptr);
  c.prop("stage3DIndex", &Stage3DProxy::get_stage3DIndex);
  c.prop("context3D", &Stage3DProxy::get_context3D);
  c.prop("profile", &Stage3DProxy::get_profile, &Stage3DProxy::set_profile);
  c.prop("width", &Stage3DProxy::get_width);
  c.prop("height", &Stage3DProxy::get_height);
  c.method("createIndexBuffer", &Stage3DProxy::createIndexBuffer);
  c.method("createVertexBuffer", &Stage3DProxy::createVertexBuffer);
  c.staticMethod("disposeIndexBuffer", &Stage3DProxy::disposeIndexBuffer);
  c.staticMethod("disposeVertexBuffer", &Stage3DProxy::disposeVertexBuffer);
  c.staticField("indexBufferCount", &Stage3DProxy::indexBufferCount);
  c.staticField("vertexBufferCount", &Stage3DProxy::vertexBufferCount);
}

}  // namespace q3d::core::managers
