#pragma once

#include <memory>

#include "q3d/core/base/IRenderable.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/entities/Entity.h"

namespace q3d::entities {

// A textured rectangle that always faces the camera drawing it: it sits at
// its own scene position, takes its orientation from the camera, and is
// sized by width and height (times its own x and y scale). All sprites draw
// one shared unit quad. The sprite remembers the camera it was last drawn
// for, and a ray pick tests the quad as that camera showed it (no pick hits
// before the first draw).
class Sprite3D : public Entity, public core::base::IRenderable {
  QN_OBJECT(Sprite3D)
 public:
  using MaterialPtr = std::shared_ptr<materials::MaterialBase>;

  static constexpr double DEFAULT_SIZE = 1;  // width and height; the binding's default too

  Sprite3D(const MaterialPtr& material = nullptr, double width = DEFAULT_SIZE, double height = DEFAULT_SIZE);
  ~Sprite3D() override;

  double get_width() const { return _width; }
  double set_width(double v);
  double get_height() const { return _height; }
  double set_height(double v);

  // The quad shared by every sprite.
  static const core::base::SubGeometryPtr& sharedGeometry();

  MaterialPtr get_material() const override { return _material; }
  MaterialPtr set_material(const MaterialPtr& m) override;
  std::shared_ptr<animators::IAnimator> get_animator() const override { return _animator; }
  const Matrix3DPtr& get_sceneTransform() override { return ObjectContainer3D::get_sceneTransform(); }
  // The camera's orientation at the sprite's scene position, scaled to the
  // sprite's size; the one matrix of the sprite, rebuilt on every call.
  const Matrix3DPtr& getRenderSceneTransform(const std::shared_ptr<cameras::Camera3D>& camera) override;
  const Matrix3DPtr& get_inverseSceneTransform() override { return ObjectContainer3D::get_inverseSceneTransform(); }
  bool get_mouseEnabled() const override { return ObjectContainer3D::get_mouseEnabled(); }
  Entity* get_sourceEntity() const override { return const_cast<Sprite3D*>(this); }
  bool get_castsShadows() const override { return _shadowCaster; }
  nme::geom::MatrixPtr get_uvTransform() override { return nullptr; }
  nme::geom::MatrixPtr get_uvTransform2() override { return nullptr; }
  bool get_shaderPickingDetails() const override { return Entity::get_shaderPickingDetails(); }
  int get_numVertices() const override { return sharedGeometry()->get_numVertices(); }
  int get_numTriangles() const override { return 2; }
  int get_vertexStride() const override { return sharedGeometry()->get_vertexStride(); }
  void activateVertexBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) override;
  void activateUVBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) override;
  void activateSecondaryUVBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) override;
  void activateVertexNormalBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) override;
  void activateVertexTangentBuffer(int index, const core::managers::Stage3DProxyPtr& proxy) override;
  nme::display3D::IndexBuffer3DPtr getIndexBuffer(const core::managers::Stage3DProxyPtr& proxy) override;
  core::base::FloatList get_vertexData() override { return sharedGeometry()->get_vertexData(); }
  core::base::FloatList get_vertexNormalData() override { return sharedGeometry()->get_vertexNormalData(); }
  core::base::FloatList get_vertexTangentData() override { return sharedGeometry()->get_vertexTangentData(); }
  core::base::IndexList get_indexData() const override { return sharedGeometry()->get_indexData(); }
  core::base::FloatList get_UVData() override { return sharedGeometry()->get_UVData(); }
  int get_vertexOffset() const { return sharedGeometry()->get_vertexOffset(); }
  int get_vertexNormalOffset() const { return sharedGeometry()->get_vertexNormalOffset(); }
  int get_vertexTangentOffset() const { return sharedGeometry()->get_vertexTangentOffset(); }

  // Tests the ray of the picking record against the quad as the last
  // camera showed it; false without a collider, a record or a camera.
  bool collidesBefore(double shortestCollisionDistance, bool findClosest) override;
  core::pick::IPickingColliderPtr set_pickingCollider(const core::pick::IPickingColliderPtr& v) override;

  std::shared_ptr<cameras::Camera3D> get_camera() const { return _camera.lock(); }
  void set_camera(const std::shared_ptr<cameras::Camera3D>& camera) { _camera = camera; }
  const core::base::SubMeshPtr& get_pickingSubMesh() const { return _pickingSubMesh; }
  const Matrix3DPtr& get_pickingTransform() const { return _pickingTransform; }

 protected:
  // The object's own transform, then a scale by the size.
  void updateTransform() override;
  core::partition::EntityNodePtr createEntityPartitionNode() override;
  BoundsPtr getDefaultBoundingVolume() override;
  // The unit box: the scene transform already carries scale and size.
  void updateBounds() override;

 private:
  double depthScale() const;

  MaterialPtr _material;
  Matrix3DPtr _spriteMatrix;
  std::shared_ptr<animators::IAnimator> _animator;
  core::base::SubMeshPtr _pickingSubMesh;
  Matrix3DPtr _pickingTransform;
  std::weak_ptr<cameras::Camera3D> _camera;
  double _width;
  double _height;
  bool _shadowCaster = false;
};

using Sprite3DPtr = std::shared_ptr<Sprite3D>;

}  // namespace q3d::entities
