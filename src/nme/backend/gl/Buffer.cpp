/*
 * Allocates a GL vertex or index buffer at its full size on construction, fills it with zeros,
 * then overwrites parts of it through range-checked uploads. Binding goes through the Device's
 * shared GlState, so repeated uploads to one buffer skip the bind. Index data is also kept on the
 * CPU, where maxIndex scans it without reading back from GL.
 */
#include "nme/backend/gl/Buffer.h"

#include <algorithm>

#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GpuContext.h"
#include "rt/Error.h"

namespace nme::backend::gl {

Buffer::Buffer(GpuContext& ctx, bool index, int count, int data32PerVertex)
    : Resource(ctx, index ? "index buffer" : "vertex buffer"), index_(index), count_(count), stride_(data32PerVertex) {
  // Both checks run before glGenBuffers, so a rejected size leaves no GL object behind.
  if (count <= 0) throw rt::Error(std::string(index ? "An index" : "A vertex") + " buffer needs at least one entry");
  if (!index && (data32PerVertex < 1 || data32PerVertex > 64))
    throw rt::Error("A vertex takes 1 to 64 values, not " + std::to_string(data32PerVertex));
  ctx.makeCurrent();
  GLuint id = 0;
  QN_GL(glGenBuffers, 1, &id);
  id_ = id;
  GlState& st = Device::get().state();
  // Every entry is four bytes: 4 vertices of 5 values take 4 * 4 * 5 = 80 bytes, which is 20
  // floats.
  std::size_t bytes = static_cast<std::size_t>(count) * 4 * (index ? 1 : static_cast<std::size_t>(data32PerVertex));
  if (index) {
    indices_.assign(static_cast<std::size_t>(count), 0);
    st.bindElementBuffer(id_);
    QN_GL(glBufferData, GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), indices_.data(), GL_STATIC_DRAW);
  } else {
    std::vector<float> zeros(bytes / 4, 0.0f);
    st.bindArrayBuffer(id_);
    QN_GL(glBufferData, GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), zeros.data(), GL_STATIC_DRAW);
  }
}

Buffer::~Buffer() {
  if (context()) release();
}

void Buffer::release() {
  if (id_) Device::get().deleteObject(Device::ObjectKind::Buffer, id_);
  // Zeroing the id makes a second release do nothing.
  id_ = 0;
}

void Buffer::uploadVertices(const float* data, int startVertex, int numVertices) {
  live();
  // Subtracting keeps the test from overflowing, as startVertex + numVertices could. With 10
  // vertices, start 10 and count 0 passes, start 11 and count 0 throws.
  if (startVertex < 0 || numVertices < 0 || numVertices > count_ - startVertex)
    throw rt::Error("Vertex upload of " + std::to_string(numVertices) + " from " + std::to_string(startVertex) +
                    " does not fit a buffer of " + std::to_string(count_) + " vertices");
  if (numVertices == 0) return;
  Device::get().state().bindArrayBuffer(id_);
  QN_GL(glBufferSubData, GL_ARRAY_BUFFER, static_cast<GLintptr>(startVertex) * stride_ * 4,
        static_cast<GLsizeiptr>(numVertices) * stride_ * 4, data);
}

void Buffer::uploadIndices(const std::uint32_t* data, int startOffset, int count) {
  live();
  if (startOffset < 0 || count < 0 || count > count_ - startOffset)
    throw rt::Error("Index upload of " + std::to_string(count) + " from " + std::to_string(startOffset) +
                    " does not fit a buffer of " + std::to_string(count_) + " indices");
  if (count == 0) return;
  std::copy(data, data + count, indices_.begin() + startOffset);
  // New contents make the remembered maximum stale; no real range starts at -1, so the next
  // maxIndex scans again.
  rangeFirst_ = -1;
  Device::get().state().bindElementBuffer(id_);
  QN_GL(glBufferSubData, GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(startOffset) * 4,
        static_cast<GLsizeiptr>(count) * 4, data);
}

// Remembers just the last range asked for, so drawing the same range repeatedly scans once. The
// caller keeps the range inside the buffer; an empty one gives 0.
std::uint32_t Buffer::maxIndex(int first, int n) {
  if (first != rangeFirst_ || n != rangeCount_) {
    rangeFirst_ = first;
    rangeCount_ = n;
    rangeMax_ = n > 0 ? *std::max_element(indices_.begin() + first, indices_.begin() + first + n) : 0;
  }
  return rangeMax_;
}

}  // namespace nme::backend::gl
