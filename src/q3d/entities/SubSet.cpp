/*
 * Releases the GPU buffers of one segment batch and exposes the batch to the runtime binding. The
 * destructor and explicit callers share one dispose(), which may run more than once because each
 * buffer reference is emptied as it is released. Through the binding the lists, counts, buffers
 * and contexts are getters without setters, while the two dirty flags are bound as plain fields.
 */
#include "q3d/entities/SubSet.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"

namespace q3d::entities {

using core::managers::Stage3DProxy;

SubSet::~SubSet() { dispose(); }

void SubSet::dispose() {
  // Drops only this batch's reference; the list itself lives on if another holder shares it.
  vertices.reset();
  // Released once: the references go with the buffers.
  if (vertexBuffer) Stage3DProxy::disposeVertexBuffer(std::exchange(vertexBuffer, nullptr));
  // The member is null before the proxy gets the buffer, so a second dispose(), such as the one
  // from the destructor, finds nothing to release.
  if (indexBuffer) Stage3DProxy::disposeIndexBuffer(std::exchange(indexBuffer, nullptr));
}

namespace {
// The cast is unchecked: the object must be a SubSet, as it is for the getters registered below.
template <class T>
T& self(rt::Object* o) {
  return *static_cast<T*>(o);
}
// The batch does not keep its context alive, so a context that is gone, or was never set, reads as
// null.
rt::Dynamic contextValue(const std::weak_ptr<nme::display3D::Context3D>& c) {
  auto locked = c.lock();
  return locked ? rt::Dynamic::fromObject(locked) : rt::Dynamic();
}
}  // namespace

QN_REGISTER_CLASS(SubSet, "q3d.entities.SubSet", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.propFn("vertices", [](rt::Object* o) -> rt::Dynamic {
    const auto& v = self<SubSet>(o).vertices;
    // A batch without a vertex list, for instance after dispose(), gives null here instead of
    // dereferencing an empty pointer.
    return v ? rt::Conv<std::vector<double>>::to(*v) : rt::Dynamic();
  });
  c.propFn("indices", [](rt::Object* o) -> rt::Dynamic {
    const auto& v = self<SubSet>(o).indices;
    return v ? rt::Conv<std::vector<std::uint32_t>>::to(*v) : rt::Dynamic();
  });
  c.propFn("numVertices", [](rt::Object* o) { return rt::Dynamic(self<SubSet>(o).numVertices); });
  c.propFn("numIndices", [](rt::Object* o) { return rt::Dynamic(self<SubSet>(o).numIndices); });
  c.propFn("lineCount", [](rt::Object* o) { return rt::Dynamic(self<SubSet>(o).lineCount); });
  c.field("vertexBufferDirty", &SubSet::vertexBufferDirty);
  c.field("indexBufferDirty", &SubSet::indexBufferDirty);
  c.propFn("vertexContext3D", [](rt::Object* o) { return contextValue(self<SubSet>(o).vertexContext3D); });
  c.propFn("indexContext3D", [](rt::Object* o) { return contextValue(self<SubSet>(o).indexContext3D); });
  c.propFn("vertexBuffer", [](rt::Object* o) { return rt::Dynamic::fromObject(self<SubSet>(o).vertexBuffer); });
  c.propFn("indexBuffer", [](rt::Object* o) { return rt::Dynamic::fromObject(self<SubSet>(o).indexBuffer); });
  c.method("dispose", &SubSet::dispose);
}

}  // namespace q3d::entities
