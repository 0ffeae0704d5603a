/*
 * Declares the vertex buffer that Context3D creates and setVertexBufferAt binds.
 */
#pragma once

#include <memory>
#include <vector>

#include "nme/backend/gl/Buffer.h"
#include "rt/Object.h"

namespace nme::display3D {

// A forward declaration is enough for the reference parameter, and it avoids an include cycle, as
// Context3D.h includes this header.
class Context3D;

// numVertices vertices of data32PerVertex values each.
class VertexBuffer3D : public rt::Object {
  QN_OBJECT(VertexBuffer3D)
 public:
  VertexBuffer3D(Context3D& context, int numVertices, int data32PerVertex);
  // data holds numVertices × data32PerVertex values.
  void uploadFromVector(const std::vector<double>& data, int startVertex, int numVertices);
  void dispose() { buffer_->dispose(); }
  backend::gl::Buffer& nmeBuffer() { return *buffer_; }

 private:
  // Created in the constructor and never reset here, so the accessors need no null check.
  std::unique_ptr<backend::gl::Buffer> buffer_;
};

using VertexBuffer3DPtr = std::shared_ptr<VertexBuffer3D>;

}  // namespace nme::display3D
