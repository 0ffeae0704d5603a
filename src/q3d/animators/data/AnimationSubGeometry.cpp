/*
 * Keeps per-particle vertex floats on the CPU and binds them as shader attributes through one
 * lazily filled vertex buffer per context slot. Data flows from createVertexData, which sizes and
 * zeroes the array, through writeVertices into activateVertexBuffer, which uploads it. The first
 * two never touch the buffers, so edits made after an upload have to be followed by
 * invalidateBuffer.
 */
#include "q3d/animators/data/AnimationSubGeometry.h"

#include <algorithm>

#include "nme/display3D/Context3D.h"
#include "nme/errors/Error.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::data {

using core::managers::Stage3DProxy;

AnimationSubGeometry::~AnimationSubGeometry() { dispose(); }

// Negative sizes count as zero, which the unsigned product below and the range check in
// writeVertices both rely on.
void AnimationSubGeometry::createVertexData(int numVertices, int totalLenOfOneVertex) {
  _numVertices = std::max(0, numVertices);
  _totalLenOfOneVertex = std::max(0, totalLenOfOneVertex);
  _vertexData.assign(static_cast<std::size_t>(_numVertices) * static_cast<std::size_t>(_totalLenOfOneVertex), 0.0);
}

void AnimationSubGeometry::activateVertexBuffer(int index, int bufferOffset, const core::managers::Stage3DProxyPtr& stage3DProxy,
                                                nme::display3D::Context3DVertexBufferFormat format) {
  Stage3DProxy& proxy = rt::deref(stage3DProxy);
  // The upload covers the entire array, however few vertices were rewritten.
  const auto& buffer = _vertexBuffer.use(
      proxy, [&] { return proxy.createVertexBuffer(_numVertices, _totalLenOfOneVertex); },
      [&](nme::display3D::VertexBuffer3D& b) { b.uploadFromVector(_vertexData, 0, _numVertices); },
      Stage3DProxy::disposeVertexBuffer);
  rt::deref(proxy.get_context3D()).setVertexBufferAt(index, buffer, bufferOffset, format);
}

// Releases the GPU buffers only; the vertex data and particle records stay.
void AnimationSubGeometry::dispose() { _vertexBuffer.disposeAll(Stage3DProxy::disposeVertexBuffer); }

void AnimationSubGeometry::writeVertices(int firstVertex, int numVertices, int offset, const double* values, int count) {
  // This comes before the range check, so an empty write raises nothing even when its start is out
  // of range.
  if (numVertices <= 0 || count <= 0) return;
  // Subtracting keeps the comparison from overflowing: with 10 vertices, first 8 and count 3, 3 >
  // 2 raises.
  if (firstVertex < 0 || numVertices > _numVertices - firstVertex || offset < 0 || count > _totalLenOfOneVertex - offset)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "particle vertices " + std::to_string(firstVertex) + " to " + std::to_string(firstVertex + numVertices - 1) +
        " lie outside the " + std::to_string(_numVertices) + " vertices of their particle data"));
  const auto stride = static_cast<std::size_t>(_totalLenOfOneVertex);
  // With stride 8, first vertex 2 and offset 3, writing starts at float 19, then 27, 35 and so on.
  auto at = _vertexData.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(firstVertex) * stride + static_cast<std::size_t>(offset));
  for (int v = 0; v < numVertices; ++v, at += static_cast<std::ptrdiff_t>(stride)) std::copy(values, values + count, at);
}

QN_REGISTER_CLASS(AnimationSubGeometry, "q3d.animators.data.AnimationSubGeometry", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.method("createVertexData", &AnimationSubGeometry::createVertexData);
  c.method("activateVertexBuffer", &AnimationSubGeometry::activateVertexBuffer);
  c.method("invalidateBuffer", &AnimationSubGeometry::invalidateBuffer);
  c.method("dispose", &AnimationSubGeometry::dispose);
  c.prop("vertexData", &AnimationSubGeometry::get_vertexData);
  c.prop("numVertices", &AnimationSubGeometry::get_numVertices);
  c.prop("totalLenOfOneVertex", &AnimationSubGeometry::get_totalLenOfOneVertex);
  c.field("numProcessedVertices", &AnimationSubGeometry::numProcessedVertices);
  c.field("previousTime", &AnimationSubGeometry::previousTime);
  // Assigning builds a new list, so whoever shared the previous one keeps that one.
  c.propFn(
      "animationParticles",
      [](rt::Object* o) { return rt::Conv<AnimationSubGeometry::ParticleList>::to(*static_cast<AnimationSubGeometry*>(o)->animationParticles); },
      [](rt::Object* o, const rt::Dynamic& v) {
        static_cast<AnimationSubGeometry*>(o)->animationParticles =
            std::make_shared<AnimationSubGeometry::ParticleList>(rt::Conv<AnimationSubGeometry::ParticleList>::from(v));
        return v;
      });
}

}  // namespace q3d::animators::data
