/*
 * Wraps a GPU vertex buffer for scripts. Uploads take doubles, check that there are enough for the
 * buffer's vertex layout, and narrow them to floats for the backend.
 */
#include "nme/display3D/VertexBuffer3D.h"

#include "nme/display3D/Context3D.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace nme::display3D {

VertexBuffer3D::VertexBuffer3D(Context3D& context, int numVertices, int data32PerVertex)
    : buffer_(std::make_unique<backend::gl::Buffer>(context.nmeRender(), false, numVertices, data32PerVertex)) {}

void VertexBuffer3D::uploadFromVector(const std::vector<double>& data, int startVertex, int numVertices) {
  // The layout comes from the buffer itself: 4 vertices of 5 values need 20. A negative count
  // needs 0, which keeps the unsigned product from becoming huge.
  std::size_t need = static_cast<std::size_t>(std::max(numVertices, 0)) * static_cast<std::size_t>(buffer_->data32PerVertex());
  if (data.size() < need)
    throw rt::Error("uploadFromVector needs " + std::to_string(need) + " values, the vector has " + std::to_string(data.size()));
  // Copies just the needed values, so a longer vector is fine.
  std::vector<float> f(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(need));
  buffer_->uploadVertices(f.data(), startVertex, numVertices);
}

QN_REGISTER_CLASS(VertexBuffer3D, "nme.display3D.VertexBuffer3D", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.method("uploadFromVector", &VertexBuffer3D::uploadFromVector);
  c.method("dispose", &VertexBuffer3D::dispose);
}

}  // namespace nme::display3D
