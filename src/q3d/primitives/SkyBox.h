/*
 * Lets one object act as both scene entity and renderable by answering most of the renderer's
 * questions through forwarding. Counts, offsets, buffers and data lists come from _geometry, while
 * transforms and the mouse flag come from the ObjectContainer3D side. Streams the cube does not
 * carry are accepted and ignored, and the bounds calls compute nothing.
 */
#pragma once

#include <memory>

#include "q3d/core/base/IRenderable.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/entities/Entity.h"
#include "q3d/materials/SkyBoxMaterial.h"

namespace q3d::textures {
class CubeTextureBase;
}

namespace q3d::primitives {

// A cube-mapped environment drawn around the camera: an entity that is its
// own renderable, a unit cube (positions only) with a sky box material made
// from the cube texture. Its node passes every frustum test while it is
// visible; its own place plays no part in drawing it.
class SkyBox : public entities::Entity, public core::base::IRenderable {
  QN_OBJECT(SkyBox)
 public:
  using MaterialPtr = std::shared_ptr<materials::MaterialBase>;
  using ProxyPtr = core::managers::Stage3DProxyPtr;

  explicit SkyBox(const std::shared_ptr<textures::CubeTextureBase>& cubeMap = nullptr);
  ~SkyBox() override;

  std::string get_assetType() const override { return "skybox"; }
  // Deliberately empty: a call to it never marks the bounds stale, so it leads to no
  // recalculation.
  void invalidateBounds() override {}

  // Converts to the base pointer type; the caller shares ownership of the same material object,
  // and a null _material comes back as null.
  MaterialPtr get_material() const override { return _material; }
  // Refused: "Unsupported method!".
  MaterialPtr set_material(const MaterialPtr& m) override;
  std::shared_ptr<animators::IAnimator> get_animator() const override { return nullptr; }
  // One override serves both base classes. The ObjectContainer3D qualifier matters here and below:
  // an unqualified call would dispatch back to this override and recurse without end.
  const nme::geom::Matrix3DPtr& get_sceneTransform() override { return ObjectContainer3D::get_sceneTransform(); }
  // The camera is ignored, so the answer is the same for every view.
  const nme::geom::Matrix3DPtr& getRenderSceneTransform(const std::shared_ptr<cameras::Camera3D>&) override {
    return ObjectContainer3D::get_sceneTransform();
  }
  const nme::geom::Matrix3DPtr& get_inverseSceneTransform() override {
    return ObjectContainer3D::get_inverseSceneTransform();
  }
  bool get_mouseEnabled() const override { return ObjectContainer3D::get_mouseEnabled(); }
  // Always null, so a caller must not dereference the result, even though the box itself is an
  // entity.
  entities::Entity* get_sourceEntity() const override { return nullptr; }
  bool get_castsShadows() const override { return false; }
  nme::geom::MatrixPtr get_uvTransform() override { return _uvTransform; }
  nme::geom::MatrixPtr get_uvTransform2() override { return _uvTransform2; }
  bool get_shaderPickingDetails() const override { return Entity::get_shaderPickingDetails(); }
  // From here on the geometry queries dereference _geometry unchecked, so it must be set before
  // the renderer asks for anything.
  int get_numVertices() const override { return _geometry->get_numVertices(); }
  int get_numTriangles() const override { return _geometry->get_numTriangles(); }
  int get_vertexStride() const override { return _geometry->get_vertexStride(); }
  int get_vertexOffset() const { return _geometry->get_vertexOffset(); }
  int get_vertexNormalOffset() const { return _geometry->get_vertexNormalOffset(); }
  int get_vertexTangentOffset() const { return _geometry->get_vertexTangentOffset(); }
  void activateVertexBuffer(int index, const ProxyPtr& proxy) override { _geometry->activateVertexBuffer(index, proxy); }
  // The next four bind nothing and leave the proxy untouched; a material drawn with this box can
  // rely only on the position stream from activateVertexBuffer.
  void activateUVBuffer(int, const ProxyPtr&) override {}
  void activateSecondaryUVBuffer(int, const ProxyPtr&) override {}
  void activateVertexNormalBuffer(int, const ProxyPtr&) override {}
  void activateVertexTangentBuffer(int, const ProxyPtr&) override {}
  nme::display3D::IndexBuffer3DPtr getIndexBuffer(const ProxyPtr& proxy) override {
    return _geometry->getIndexBuffer(proxy);
  }
  core::base::FloatList get_vertexData() override { return _geometry->get_vertexData(); }
  core::base::FloatList get_vertexNormalData() override { return _geometry->get_vertexNormalData(); }
  core::base::FloatList get_vertexTangentData() override { return _geometry->get_vertexTangentData(); }
  core::base::IndexList get_indexData() const override { return _geometry->get_indexData(); }
  core::base::FloatList get_UVData() override { return _geometry->get_UVData(); }

  // Static, so it fills the sub-geometry it is handed and cannot reach _geometry by itself.
  static void buildGeometry(core::base::SubGeometry& target);

  std::shared_ptr<core::base::SubGeometry> _geometry;
  // Kept by its concrete type so that sky box members stay reachable without a cast.
  std::shared_ptr<materials::SkyBoxMaterial> _material;
  nme::geom::MatrixPtr _uvTransform;
  nme::geom::MatrixPtr _uvTransform2;

 protected:
  core::partition::EntityNodePtr createEntityPartitionNode() override;
  BoundsPtr getDefaultBoundingVolume() override;
  // Only clears the stale flag; nothing is measured from the cube's vertices.
  void updateBounds() override { _boundsInvalid = false; }
};

using SkyBoxPtr = std::shared_ptr<SkyBox>;

}  // namespace q3d::primitives
