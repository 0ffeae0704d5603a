#pragma once

#include <cstdint>
#include <vector>

#include "nme/backend/gl/Resource.h"

namespace nme::backend::gl {

// A vertex buffer (numVertices × data32PerVertex floats) or an index buffer.
class Buffer : public Resource {
 public:
  Buffer(GpuContext& ctx, bool index, int count, int data32PerVertex);
  ~Buffer() override;

  bool isIndex() const { return index_; }
  int count() const { return count_; }  // vertices or indices
  int data32PerVertex() const { return stride_; }
  std::uint32_t id() const { return id_; }

  // `data` holds numVertices × data32PerVertex values.
  void uploadVertices(const float* data, int startVertex, int numVertices);
  void uploadIndices(const std::uint32_t* data, int startOffset, int count);
  // Largest index in [first, first + n): checked against the vertex buffers at draw time.
  std::uint32_t maxIndex(int first, int n);

 protected:
  void release() override;

 private:
  bool index_;
  int count_;
  int stride_;
  std::uint32_t id_ = 0;
  std::vector<std::uint32_t> indices_;  // a copy, for the range check
  int rangeFirst_ = -1, rangeCount_ = -1;
  std::uint32_t rangeMax_ = 0;
};

}  // namespace nme::backend::gl
