#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "nme/display3D/Enums.h"
#include "nme/display3D/VertexBuffer3D.h"
#include "q3d/animators/data/ParticleAnimationData.h"
#include "q3d/core/base/ContextSlots.h"

namespace q3d::animators::data {

// Per-particle vertex data that particle animation keeps beside one
// sub-geometry: `totalLenOfOneVertex` floats for each of its vertices, in
// the sub-geometry's vertex order, uploaded lazily to one vertex buffer per
// GPU context slot. The particle records say which vertices belong to
// which particle; the animator's data for a sub-mesh shares the very list
// of the set's. Buffers go with the object.
class AnimationSubGeometry : public rt::Object {
  QN_OBJECT(AnimationSubGeometry)
 public:
  using ParticleList = std::vector<ParticleAnimationDataPtr>;

  AnimationSubGeometry() = default;
  ~AnimationSubGeometry() override;

  // numVertices × totalLenOfOneVertex zeros; the upload marks are left alone.
  void createVertexData(int numVertices, int totalLenOfOneVertex);
  // Binds floats bufferOffset.. of every vertex as the attribute `index`,
  // making the slot's buffer (anew after a context change) and uploading
  // the data when it changed since that slot's last upload.
  void activateVertexBuffer(int index, int bufferOffset, const core::managers::Stage3DProxyPtr& stage3DProxy,
                            nme::display3D::Context3DVertexBufferFormat format);
  void invalidateBuffer() { _vertexBuffer.invalidateAll(); }
  void dispose();

  // Writes `count` values at `offset` of each vertex from firstVertex on;
  // a range outside the data raises an error and writes nothing.
  void writeVertices(int firstVertex, int numVertices, int offset, const double* values, int count);

  std::vector<double>& get_vertexData() { return _vertexData; }
  int get_numVertices() const { return _numVertices; }
  int get_totalLenOfOneVertex() const { return _totalLenOfOneVertex; }

  int numProcessedVertices = 0;
  double previousTime = -std::numeric_limits<double>::infinity();
  std::shared_ptr<ParticleList> animationParticles = std::make_shared<ParticleList>();

 private:
  std::vector<double> _vertexData;
  core::base::ContextSlots<nme::display3D::VertexBuffer3D> _vertexBuffer;
  int _numVertices = 0;
  int _totalLenOfOneVertex = 0;
};

using AnimationSubGeometryPtr = std::shared_ptr<AnimationSubGeometry>;

}  // namespace q3d::animators::data
