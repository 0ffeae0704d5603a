/*
 * Declares the index buffer that Context3D creates and drawTriangles takes, a thin owner of one
 * backend buffer.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nme/backend/gl/Buffer.h"
#include "rt/Object.h"

namespace nme::display3D {

class Context3D;

// Triangle corners as vertex numbers.
class IndexBuffer3D : public rt::Object {
  QN_OBJECT(IndexBuffer3D)
 public:
  IndexBuffer3D(Context3D& context, int numIndices);
  void uploadFromVector(const std::vector<std::uint32_t>& data, int startOffset, int count);
  void dispose() { buffer_->dispose(); }
  backend::gl::Buffer& nmeBuffer() { return *buffer_; }

 private:
  // Sole owner of the backend buffer. dispose() leaves this pointer set, so nmeBuffer() still has
  // an object to refer to afterwards.
  std::unique_ptr<backend::gl::Buffer> buffer_;
};

using IndexBuffer3DPtr = std::shared_ptr<IndexBuffer3D>;

}  // namespace nme::display3D
