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

 private:
  int stage3DIndex_;
  nme::display3D::Context3DPtr context_;
  bool hadContext_;
};

using Stage3DProxyPtr = std::shared_ptr<Stage3DProxy>;

}  // namespace q3d::core::managers
