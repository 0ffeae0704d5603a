/*
 * Wraps a GPU index buffer for scripts: the constructor creates it from the context's renderer,
 * and uploads check the vector before passing its data on.
 */
#include "nme/display3D/IndexBuffer3D.h"

#include "nme/display3D/Context3D.h"
#include "rt/Error.h"

namespace nme::display3D {

IndexBuffer3D::IndexBuffer3D(Context3D& context, int numIndices)
    : buffer_(std::make_unique<backend::gl::Buffer>(context.nmeRender(), true, numIndices, 0)) {}

void IndexBuffer3D::uploadFromVector(const std::vector<std::uint32_t>& data, int startOffset, int count) {
  // Six indices from a vector of five throw before the GPU buffer is touched; a longer vector is
  // accepted and its surplus ignored.
  if (count < 0 || data.size() < static_cast<std::size_t>(count))
    throw rt::Error("uploadFromVector needs " + std::to_string(count) + " indices, the vector has " + std::to_string(data.size()));
  // Reading starts at the vector's first element whatever startOffset is.
  buffer_->uploadIndices(data.data(), startOffset, count);
}

QN_REGISTER_CLASS(IndexBuffer3D, "nme.display3D.IndexBuffer3D", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.method("uploadFromVector", &IndexBuffer3D::uploadFromVector);
  c.method("dispose", &IndexBuffer3D::dispose);
}

}  // namespace nme::display3D
