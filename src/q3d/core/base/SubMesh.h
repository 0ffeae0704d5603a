/*
 * Answers a renderer's questions mostly by forwarding them: sub() leads to vertex data and
 * buffers, parent() to the mesh. Held here are the own material, the link to the mesh, an index
 * and the numbers behind two texture-coordinate matrices. Setting one of those numbers only raises
 * a dirty flag; the matrix work waits for the getter, so several changes in a row cost one
 * rebuild. Sub-geometry and mesh can be exchanged at any time without touching the material or the
 * matrices.
 */
#pragma once

#include <memory>

#include "q3d/core/base/IRenderable.h"
#include "q3d/core/base/ISubGeometry.h"
#include "rt/Error.h"

namespace q3d::animators::data {
class AnimationSubGeometry;
using AnimationSubGeometryPtr = std::shared_ptr<AnimationSubGeometry>;
}

namespace q3d::bounds {
class BoundingVolumeBase;
}
namespace q3d::entities {
class Mesh;
}

namespace q3d::core::base {

// The drawable part of a mesh for one of its sub-geometries: its own
// material or else the mesh's, and two sets of texture-coordinate
// transforms built on first read after a change. Geometry questions go to
// the sub-geometry, transforms, flags and the animator to the mesh.
class SubMesh : public rt::Object, public IRenderable {
  QN_OBJECT(SubMesh)
 public:
  using MaterialPtr = std::shared_ptr<materials::MaterialBase>;

  // The mesh owns its sub-meshes and clears their link when it goes; a
  // sub-mesh made by hand must not outlive the mesh it is given.
  SubMesh(ISubGeometryPtr subGeometry = nullptr, entities::Mesh* parentMesh = nullptr, MaterialPtr material = nullptr);
  ~SubMesh() override;

  // Falls back to the mesh's material; ask ownMaterial() to learn whether one is set here.
  MaterialPtr get_material() const override;
  MaterialPtr set_material(const MaterialPtr& m) override;
  std::shared_ptr<animators::IAnimator> get_animator() const override;

  const nme::geom::Matrix3DPtr& get_sceneTransform() override;
  const nme::geom::Matrix3DPtr& getRenderSceneTransform(const std::shared_ptr<cameras::Camera3D>& camera) override;
  const nme::geom::Matrix3DPtr& get_inverseSceneTransform() override;
  bool get_mouseEnabled() const override;
  entities::Entity* get_sourceEntity() const override;
  bool get_castsShadows() const override;
  // Null until a number of the first set has changed or updateUVTransform was called, so callers
  // must be ready for no matrix at all.
  nme::geom::MatrixPtr get_uvTransform() override;
  nme::geom::MatrixPtr get_uvTransform2() override;
  bool get_shaderPickingDetails() const override;
  int get_numVertices() const override { return sub().get_numVertices(); }
  int get_numTriangles() const override { return sub().get_numTriangles(); }
  int get_vertexStride() const override { return sub().get_vertexStride(); }
  void activateVertexBuffer(int index, const managers::Stage3DProxyPtr& proxy) override {
    sub().activateVertexBuffer(index, proxy);
  }
  void activateUVBuffer(int index, const managers::Stage3DProxyPtr& proxy) override { sub().activateUVBuffer(index, proxy); }
  void activateSecondaryUVBuffer(int index, const managers::Stage3DProxyPtr& proxy) override {
    sub().activateSecondaryUVBuffer(index, proxy);
  }
  void activateVertexNormalBuffer(int index, const managers::Stage3DProxyPtr& proxy) override {
    sub().activateVertexNormalBuffer(index, proxy);
  }
  void activateVertexTangentBuffer(int index, const managers::Stage3DProxyPtr& proxy) override {
    sub().activateVertexTangentBuffer(index, proxy);
  }
  nme::display3D::IndexBuffer3DPtr getIndexBuffer(const managers::Stage3DProxyPtr& proxy) override {
    return sub().getIndexBuffer(proxy);
  }
  FloatList get_vertexData() override { return sub().get_vertexData(); }
  FloatList get_vertexNormalData() override { return sub().get_vertexNormalData(); }
  FloatList get_vertexTangentData() override { return sub().get_vertexTangentData(); }
  IndexList get_indexData() const override { return sub().get_indexData(); }
  FloatList get_UVData() override { return sub().get_UVData(); }
  int get_UVStride() const { return sub().get_UVStride(); }
  int get_vertexOffset() const { return sub().get_vertexOffset(); }
  int get_vertexNormalOffset() const { return sub().get_vertexNormalOffset(); }
  int get_vertexTangentOffset() const { return sub().get_vertexTangentOffset(); }
  int get_UVOffset() const { return sub().get_UVOffset(); }
  std::shared_ptr<bounds::BoundingVolumeBase> get_bounds() const;
  bool get_visible() const;

  // The reference follows a later set_subGeometry; copy the pointer to hold on to the present one.
  const ISubGeometryPtr& get_subGeometry() const { return _subGeometry; }
  // Swaps the pointer only; the two animation sub-geometries below keep what they held.
  ISubGeometryPtr set_subGeometry(const ISubGeometryPtr& s) { return _subGeometry = s; }
  entities::Mesh* get_parentMesh() const { return _parentMesh; }
  // Takes no ownership. Null cuts the link, after which the calls that go through parent() have no
  // mesh to ask.
  entities::Mesh* set_parentMesh(entities::Mesh* m) { return _parentMesh = m; }
  int get_index() const { return _index; }
  void set_index(int i) { _index = i; }

  double get_offsetU() const { return _offsetU; }
  // The ten UV setters all work through setUV. From the default 0, setting 0.5 stores it and
  // raises the flag; setting 0.5 again changes nothing, so no rebuild follows.
  double set_offsetU(double v) { return setUV(_offsetU, v, _uvTransformDirty); }
  double get_offsetV() const { return _offsetV; }
  double set_offsetV(double v) { return setUV(_offsetV, v, _uvTransformDirty); }
  double get_scaleU() const { return _scaleU; }
  double set_scaleU(double v) { return setUV(_scaleU, v, _uvTransformDirty); }
  double get_scaleV() const { return _scaleV; }
  double set_scaleV(double v) { return setUV(_scaleV, v, _uvTransformDirty); }
  double get_uvRotation() const { return _uvRotation; }
  double set_uvRotation(double v) { return setUV(_uvRotation, v, _uvTransformDirty); }
  double get_offsetU2() const { return _offsetU2; }
  // The second set has its own flag, so changing it leaves the first matrix as it is.
  double set_offsetU2(double v) { return setUV(_offsetU2, v, _uvTransformDirty2); }
  double get_offsetV2() const { return _offsetV2; }
  double set_offsetV2(double v) { return setUV(_offsetV2, v, _uvTransformDirty2); }
  double get_scaleU2() const { return _scaleU2; }
  double set_scaleU2(double v) { return setUV(_scaleU2, v, _uvTransformDirty2); }
  double get_scaleV2() const { return _scaleV2; }
  double set_scaleV2(double v) { return setUV(_scaleV2, v, _uvTransformDirty2); }
  double get_uvRotation2() const { return _uvRotation2; }
  double set_uvRotation2(double v) { return setUV(_uvRotation2, v, _uvTransformDirty2); }

  // Rebuilds at once, whatever the flag says. On untouched numbers it yields an identity matrix
  // where the getter alone would give null.
  void updateUVTransform();
  void updateUVTransform2();
  void dispose();

  // The material stored without owner registration (copies of a mesh).
  void storeMaterial(const MaterialPtr& m) { _material = m; }
  // Null while the mesh's material is in use.
  const MaterialPtr& ownMaterial() const { return _material; }

  // Plain storage for outside code: this class neither fills nor reads these two, and both start
  // null.
  animators::data::AnimationSubGeometryPtr animationSubGeometry;
  animators::data::AnimationSubGeometryPtr animatorSubGeometry;

 private:
  // Const, yet gives a mutable reference, since the constness covers the pointer and not what it
  // points to; this lets const getters share it with the buffer calls.
  ISubGeometry& sub() const { return rt::deref(_subGeometry); }
  entities::Mesh& parent() const;
  // Takes the member and its flag by reference so that one helper serves both sets.
  static double setUV(double& member, double v, bool& dirty) {
    if (!(member == v)) {  // NaN differs from everything
      member = v;
      dirty = true;
    }
    return v;
  }
  // The matrix pointer comes by reference because the first call creates the matrix in the
  // caller's member.
  static void build(nme::geom::MatrixPtr& m, double rotation, double su, double sv, double ou, double ov);

  MaterialPtr _material;
  // Not owning: the mesh owns its sub-meshes, so a shared pointer back would keep both alive
  // forever.
  entities::Mesh* _parentMesh;
  ISubGeometryPtr _subGeometry;
  int _index = 0;
  nme::geom::MatrixPtr _uvTransform;
  // Starts down because the default numbers below describe an identity transform, so nothing needs
  // building yet.
  bool _uvTransformDirty = false;
  // Scales start at 1, not 0, which would collapse all coordinates onto the offset.
  double _uvRotation = 0, _scaleU = 1, _scaleV = 1, _offsetU = 0, _offsetV = 0;
  nme::geom::MatrixPtr _uvTransform2;
  bool _uvTransformDirty2 = false;
  double _uvRotation2 = 0, _scaleU2 = 1, _scaleV2 = 1, _offsetU2 = 0, _offsetV2 = 0;
};

using SubMeshPtr = std::shared_ptr<SubMesh>;

}  // namespace q3d::core::base
