/*
 * Declares a sub-geometry whose attributes each live in a separate packed list with separate
 * buffers. An attribute is found through its list, stride and offset, which lets the base class
 * walk it without knowing the layout. The vertex count comes from the positions and sizes the
 * buffers of every attribute, so the lists have to agree on it.
 */
#pragma once

#include "nme/display3D/VertexBuffer3D.h"
#include "q3d/core/base/SubGeometryBase.h"

namespace q3d::core::base {

// A sub-geometry with one packed list per attribute: positions, normals
// and tangents 3 values a vertex, texture coordinates 2.
class SubGeometry : public SubGeometryBase {
  QN_OBJECT(SubGeometry)
 public:
  SubGeometry();
  ~SubGeometry() override;

  int get_numVertices() const override { return _numVertices; }
  const FloatList& get_secondaryUVData() const { return _secondaryUvs; }
  int get_secondaryUVStride() const override { return 2; }
  int get_secondaryUVOffset() const override { return 0; }

  // Keeps the list itself, not a copy; after editing a list in place, call the update again so
  // that the buffers are refilled.
  void updateVertexData(const FloatList& vertices);
  void updateUVData(const FloatList& uvs);
  void updateSecondaryUVData(const FloatList& uvs);
  void updateVertexNormalData(const FloatList& normals);
  void updateVertexTangentData(const FloatList& tangents);
  void fromVectors(const FloatList& vertices, const FloatList& uvs, const FloatList& normals,
                   const FloatList& tangents) override;

  void activateVertexBuffer(int index, const managers::Stage3DProxyPtr& proxy) override;
  void activateUVBuffer(int index, const managers::Stage3DProxyPtr& proxy) override;
  void activateSecondaryUVBuffer(int index, const managers::Stage3DProxyPtr& proxy) override;
  void activateVertexNormalBuffer(int index, const managers::Stage3DProxyPtr& proxy) override;
  void activateVertexTangentBuffer(int index, const managers::Stage3DProxyPtr& proxy) override;

  std::shared_ptr<SubGeometryBase> clone() const override;
  std::shared_ptr<SubGeometry> cloneWithSeperateBuffers() override;
  void disposeAllVertexBuffers();
  // Also disposes that context's index buffer, which disposeAllVertexBuffers leaves alone.
  void disposeForStage3D(const managers::Stage3DProxyPtr& proxy);

  int get_UVStride() const override { return 2; }
  // Returns the stored list itself. With one attribute per list, vertex data and position data are
  // the same.
  FloatList get_vertexData() override { return _vertexData; }
  FloatList get_vertexPositionData() override { return _vertexData; }
  // May derive the list before returning it, so a read can cost a full pass and mark buffers
  // stale.
  FloatList get_vertexNormalData() override;
  FloatList get_vertexTangentData() override;
  FloatList get_UVData() override;
  // Packed lists have no gaps: position 2 starts at value 0 + 2 × 3 = 6, and texture coordinate 2
  // at 0 + 2 × 2 = 4.
  int get_vertexStride() const override { return 3; }
  int get_vertexNormalStride() const override { return 3; }
  int get_vertexTangentStride() const override { return 3; }
  int get_vertexOffset() const override { return 0; }
  int get_vertexNormalOffset() const override { return 0; }
  int get_vertexTangentOffset() const override { return 0; }
  int get_UVOffset() const override { return 0; }
  FloatList updateVertexNormals(FloatList target) override;
  FloatList updateVertexTangents(FloatList target) override;
  FloatList updateDummyUVs(FloatList target) override;
  void scaleUV(double scaleU = 1, double scaleV = 1) override;
  void scale(double factor) override;
  void applyTransformation(const nme::geom::Matrix3DPtr& transform) override;
  void dispose() override;

 private:
  using Buffers = ContextSlots<nme::display3D::VertexBuffer3D>;
  void bind(int index, managers::Stage3DProxy& proxy, Buffers& buffers, const FloatList& data, int width);

  FloatList _uvs;
  FloatList _secondaryUvs;
  FloatList _vertexNormals;
  FloatList _vertexTangents;
  Buffers _vertexBuffer, _uvBuffer, _secondaryUvBuffer, _vertexNormalBuffer, _vertexTangentBuffer;
  // Set by updateVertexData alone, as a third of the number of position values.
  int _numVertices = 0;
};

using SubGeometryPtr = std::shared_ptr<SubGeometry>;

}  // namespace q3d::core::base
