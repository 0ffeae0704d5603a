#pragma once

#include "nme/display3D/Enums.h"
#include "nme/display3D/VertexBuffer3D.h"
#include "q3d/core/base/SubGeometryBase.h"

namespace q3d::core::base {

// A sub-geometry that keeps every attribute of a vertex together in one
// list of 13 values (position 3, normal 3, tangent 3, UV 2, secondary UV
// 2) and draws from one GPU buffer per context slot. Normals and tangents
// are expected in the list unless derivation is switched on.
class CompactSubGeometry : public SubGeometryBase {
  QN_OBJECT(CompactSubGeometry)
 public:
  static constexpr int STRIDE = 13;

  CompactSubGeometry();
  ~CompactSubGeometry() override;

  int get_numVertices() const override { return _numVertices; }
  int get_secondaryUVStride() const override { return STRIDE; }
  int get_secondaryUVOffset() const override { return 11; }

  // Replaces the vertex list; an empty one is refused after it is stored.
  void updateData(const FloatList& data);
  void fromVectors(const FloatList& vertices, const FloatList& uvs, const FloatList& normals,
                   const FloatList& tangents) override;

  void activateVertexBuffer(int index, const managers::Stage3DProxyPtr& proxy) override;
  void activateUVBuffer(int index, const managers::Stage3DProxyPtr& proxy) override;
  void activateSecondaryUVBuffer(int index, const managers::Stage3DProxyPtr& proxy) override;
  void activateVertexNormalBuffer(int index, const managers::Stage3DProxyPtr& proxy) override;
  void activateVertexTangentBuffer(int index, const managers::Stage3DProxyPtr& proxy) override;

  // One attribute cut out of the vertex list, `count` values a vertex.
  FloatList stripBuffer(int offset, int count) const;
  std::shared_ptr<SubGeometryBase> clone() const override;
  std::shared_ptr<SubGeometry> cloneWithSeperateBuffers() override;
  void disposeVertexBuffers();
  bool vertexBufferInvalid(int slot) const { return _vertexBuffer.invalid(slot); }

  int get_UVStride() const override { return STRIDE; }
  FloatList get_vertexData() override;
  FloatList get_vertexPositionData() override;
  FloatList get_vertexNormalData() override;
  FloatList get_vertexTangentData() override;
  FloatList get_UVData() override;
  int get_vertexStride() const override { return STRIDE; }
  int get_vertexNormalStride() const override { return STRIDE; }
  int get_vertexTangentStride() const override { return STRIDE; }
  int get_vertexOffset() const override { return 0; }
  int get_vertexNormalOffset() const override { return 3; }
  int get_vertexTangentOffset() const override { return 6; }
  int get_UVOffset() const override { return 9; }
  FloatList updateVertexNormals(FloatList target) override;
  FloatList updateVertexTangents(FloatList target) override;
  void scaleUV(double scaleU = 1, double scaleV = 1) override;
  void scale(double factor) override;
  void applyTransformation(const nme::geom::Matrix3DPtr& transform) override;
  void dispose() override;

 protected:
  using Buffers = ContextSlots<nme::display3D::VertexBuffer3D>;
  // Fills a slot's buffer; the skinned form may send other vertices.
  virtual void uploadData(nme::display3D::VertexBuffer3D& buffer);
  void invalidateVertexBuffers() { _vertexBuffer.invalidateAll(); }
  void bind(int index, const managers::Stage3DProxyPtr& proxy, int offset, nme::display3D::Context3DVertexBufferFormat format);

  Buffers _vertexBuffer;
  int _numVertices = 0;
  FloatList _isolatedVertexPositionData;
  bool _isolatedVertexPositionDataDirty = true;
};

using CompactSubGeometryPtr = std::shared_ptr<CompactSubGeometry>;

}  // namespace q3d::core::base
