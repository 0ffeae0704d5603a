#pragma once

#include <optional>

#include "q3d/core/base/CompactSubGeometry.h"

namespace q3d::core::base {

// A compact sub-geometry with, for every vertex, a fixed number of joint
// references (the joint's first matrix row: joint × 3) and weights, and
// optionally animated vertices sent in place of the stored ones.
class SkinnedSubGeometry : public CompactSubGeometry {
  QN_OBJECT(SkinnedSubGeometry)
 public:
  explicit SkinnedSubGeometry(int jointsPerVertex = 4);
  ~SkinnedSubGeometry() override;

  static std::optional<nme::display3D::Context3DVertexBufferFormat> getVertexBufferFormat(int jointsPerVertex);

  const IndexList& get_jointIndexData() const { return _jointIndexData; }
  const FloatList& get_jointWeightsData() const { return _jointWeightsData; }
  FloatList get_animatedData() const;
  // The animated vertices as given; null while none are set.
  const FloatList& storedAnimatedData() const { return _animatedData; }
  const IndexList& get_condensedIndexLookUp() const { return _condensedIndexLookUp; }
  int get_numCondensedJoints() const { return _numCondensedJoints; }
  int get_jointsPerVertex() const { return _jointsPerVertex; }

  void updateJointIndexData(const IndexList& data);
  void updateJointWeightsData(const FloatList& data);
  void updateAnimatedData(const FloatList& data);
  // Renumbers the references so that only the joints used take matrix
  // rows, in order of first use.
  void condenseIndexData();

  void activateJointIndexBuffer(int index, const managers::Stage3DProxyPtr& proxy);
  void activateJointWeightsBuffer(int index, const managers::Stage3DProxyPtr& proxy);

  std::shared_ptr<SubGeometryBase> clone() const override;
  void dispose() override;

 protected:
  void uploadData(nme::display3D::VertexBuffer3D& buffer) override;
  void resetCondensing();

  std::optional<nme::display3D::Context3DVertexBufferFormat> _bufferFormat;
  FloatList _jointWeightsData;
  IndexList _jointIndexData;
  FloatList _animatedData;
  Buffers _jointWeightsBuffer, _jointIndexBuffer;
  int _jointsPerVertex;
  IndexList _condensedJointIndexData;
  IndexList _condensedIndexLookUp;
  int _numCondensedJoints = 0;
};

using SkinnedSubGeometryPtr = std::shared_ptr<SkinnedSubGeometry>;

}  // namespace q3d::core::base
