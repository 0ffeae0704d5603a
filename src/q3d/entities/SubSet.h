#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nme/display3D/Context3D.h"
#include "nme/display3D/IndexBuffer3D.h"
#include "nme/display3D/VertexBuffer3D.h"
#include "q3d/core/base/SubGeometryBase.h"

namespace q3d::entities {

// One batch of a segment set: the vertex and index lists of up to 4468
// segments (44 numbers and 6 indices each, segment after segment) and the
// one GPU vertex buffer and index buffer made from them, on the context
// they were last drawn on.
class SubSet : public rt::Object {
  QN_OBJECT(SubSet)
 public:
  ~SubSet() override;

  // Drops the vertex list and releases both GPU buffers.
  void dispose();

  core::base::FloatList vertices;
  int numVertices = 0;
  core::base::IndexList indices;
  int numIndices = 0;
  bool vertexBufferDirty = false;
  bool indexBufferDirty = false;
  // The contexts the buffers were made on, not kept alive by them.
  std::weak_ptr<nme::display3D::Context3D> vertexContext3D;
  std::weak_ptr<nme::display3D::Context3D> indexContext3D;
  nme::display3D::VertexBuffer3DPtr vertexBuffer;
  nme::display3D::IndexBuffer3DPtr indexBuffer;
  int lineCount = 0;
};

using SubSetPtr = std::shared_ptr<SubSet>;

}  // namespace q3d::entities
