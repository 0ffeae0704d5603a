#pragma once

#include <memory>
#include <vector>

#include "q3d/core/base/IRenderable.h"
#include "q3d/entities/Entity.h"
#include "q3d/entities/SegRef.h"
#include "q3d/entities/SubSet.h"

namespace q3d::entities {

// An entity that draws line segments as thick lines, and is its own
// renderable. Each segment is a quad of four vertices in one batch
// (SubSet); a batch takes at most LIMIT numbers, so its indices fit in 16
// bits, and is drawn with one call. A segment keeps its place in its batch,
// so a change rewrites its 44 numbers only; the batch's GPU buffers are
// refilled at its next draw. Segments are numbered (keyed) in the order
// they were added, without gaps.
class SegmentSet : public Entity, public core::base::IRenderable {
  QN_OBJECT(SegmentSet)
 public:
  using SegmentPtr = primitives::data::SegmentPtr;
  using MaterialPtr = std::shared_ptr<materials::MaterialBase>;
  static constexpr int NUMBERS_PER_SEGMENT = 44;
  static constexpr int VERTEX_STRIDE = 11;

  SegmentSet();
  ~SegmentSet() override;

  SubSetPtr addSubSet();
  // A segment of another set (or already of this one) leaves it first.
  void addSegment(const SegmentPtr& segment);
  // Rewrites the segment's block; segments call it when they change.
  void updateSegment(const SegmentPtr& segment);
  // Keys at or above segmentCount change nothing.
  void removeSegmentByIndex(int index, bool dispose = false);
  // A segment of no set, or of another set, changes nothing.
  void removeSegment(const SegmentPtr& segment, bool dispose = false);
  virtual void removeAllSegments();
  void reOrderIndices(int subSetIndex, int index);
  // None at or above segmentCount; a negative key fails.
  SegmentPtr getSegment(int index) const;
  int get_segmentCount() const { return _indexSegments; }
  int get_subSetCount() const { return _subSetCount; }
  bool get_hasData() const { return _hasData; }
  const std::vector<SubSetPtr>& get_subSets() const { return _subSets; }
  // The records, by key.
  const std::vector<SegRefPtr>& get_segmentRefs() const { return _segments; }

  // What the segment pass and the renderers read.
  MaterialPtr get_material() const override { return _material; }
  MaterialPtr set_material(const MaterialPtr& m) override;
  std::shared_ptr<animators::IAnimator> get_animator() const override { return _animator; }
  const Matrix3DPtr& get_sceneTransform() override { return ObjectContainer3D::get_sceneTransform(); }
  const Matrix3DPtr& getRenderSceneTransform(const std::shared_ptr<cameras::Camera3D>& camera) override;
  const Matrix3DPtr& get_inverseSceneTransform() override { return ObjectContainer3D::get_inverseSceneTransform(); }
  bool get_mouseEnabled() const override { return false; }
  Entity* get_sourceEntity() const override { return const_cast<SegmentSet*>(this); }
  bool get_castsShadows() const override { return false; }
  nme::geom::MatrixPtr get_uvTransform() override { return nullptr; }
  nme::geom::MatrixPtr get_uvTransform2() override { return nullptr; }
  bool get_shaderPickingDetails() const override { return Entity::get_shaderPickingDetails(); }
  int get_numVertices() const override { return 0; }
  // The triangles of the batch the last activateVertexBuffer chose.
  int get_numTriangles() const override { return _numIndices / 3; }
  int get_vertexStride() const override { return VERTEX_STRIDE; }
  // Chooses batch `index` (none there fails), uploads it when it changed or
  // is drawn on another context, and binds its four streams.
  void activateVertexBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) override;
  void activateUVBuffer(int, const core::managers::Stage3DProxyPtr&) override {}
  void activateSecondaryUVBuffer(int, const core::managers::Stage3DProxyPtr&) override {}
  void activateVertexNormalBuffer(int, const core::managers::Stage3DProxyPtr&) override {}
  void activateVertexTangentBuffer(int, const core::managers::Stage3DProxyPtr&) override {}
  nme::display3D::IndexBuffer3DPtr getIndexBuffer(const core::managers::Stage3DProxyPtr& proxy) override;
  core::base::FloatList get_vertexData() override { return nullptr; }
  core::base::FloatList get_vertexNormalData() override { return nullptr; }
  core::base::FloatList get_vertexTangentData() override { return nullptr; }
  core::base::IndexList get_indexData() const override { return nullptr; }
  core::base::FloatList get_UVData() override { return nullptr; }
  int get_vertexOffset() const { return 0; }
  int get_vertexNormalOffset() const { return 0; }
  int get_vertexTangentOffset() const { return 0; }

  void dispose() override;
  std::string get_assetType() const override { return "segmentSet"; }

  int LIMIT = 196605;

 protected:
  core::partition::EntityNodePtr createEntityPartitionNode() override;
  void updateBounds() override;
  void setFree(primitives::data::Segment& segment);

  SubSetPtr _activeSubSet;
  std::vector<SubSetPtr> _subSets;
  int _subSetCount = 0;
  int _numIndices = 0;
  MaterialPtr _material;
  std::shared_ptr<animators::IAnimator> _animator;
  bool _hasData = false;
  std::vector<SegRefPtr> _segments;
  int _indexSegments = 0;
};

using SegmentSetPtr = std::shared_ptr<SegmentSet>;

}  // namespace q3d::entities
