#pragma once

#include <memory>
#include <vector>

#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/IMaterialOwner.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/entities/Entity.h"

namespace q3d::animators {
class IAnimator;
using IAnimatorPtr = std::shared_ptr<IAnimator>;
}

namespace q3d::events {
class GeometryEvent;
}

namespace q3d::entities {

// The entity that shows a geometry: one sub-mesh per sub-geometry, kept in
// step with the geometry through its events, a material for the sub-meshes
// without their own, and an animator shared by all of them.
class Mesh : public Entity, public core::base::IMaterialOwner {
  QN_OBJECT(Mesh)
 public:
  using MaterialPtr = std::shared_ptr<materials::MaterialBase>;
  using GeometryPtr = core::base::GeometryPtr;

  explicit Mesh(const GeometryPtr& geometry = nullptr, const MaterialPtr& material = nullptr);
  ~Mesh() override;

  const GeometryPtr& get_geometry() const { return _geometry; }
  GeometryPtr set_geometry(const GeometryPtr& g);
  const std::vector<core::base::SubMeshPtr>& get_subMeshes();
  MaterialPtr get_material() const override { return _material; }
  MaterialPtr set_material(const MaterialPtr& m) override;
  animators::IAnimatorPtr get_animator() const override { return _animator; }
  animators::IAnimatorPtr set_animator(const animators::IAnimatorPtr& a);
  bool get_castsShadows() const { return _castsShadows; }
  bool set_castsShadows(bool v) { return _castsShadows = v; }
  bool get_shareAnimationGeometry() const { return _shareAnimationGeometry; }
  bool set_shareAnimationGeometry(bool v) { return _shareAnimationGeometry = v; }
  std::string get_assetType() const override { return "mesh"; }

  void addSubMesh(const core::base::ISubGeometryPtr& subGeometry);
  core::base::SubMeshPtr getSubMeshForSubGeometry(const core::base::ISubGeometryPtr& subGeometry);
  void clearAnimationGeometry();
  void bakeTransformations();
  void disposeWithAnimatorAndChildren();

  bool collidesBefore(double shortestCollisionDistance, bool findClosest) override;
  void dispose() override;
  std::shared_ptr<core::base::Object3D> clone() override;

 protected:
  core::partition::EntityNodePtr createEntityPartitionNode() override;
  void updateBounds() override;
  void onSubGeometryRemoved(const core::base::ISubGeometryPtr& subGeometry);
  // What the geometry's "BoundsInvalid" and "SubGeometryAdded" events do.
  void onGeometryBoundsInvalid(events::GeometryEvent& event);
  void onSubGeometryAdded(events::GeometryEvent& event);
  void reRegisterMaterials();

  std::vector<core::base::SubMeshPtr> _subMeshes;
  GeometryPtr _geometry;
  MaterialPtr _material;
  animators::IAnimatorPtr _animator;
  bool _castsShadows = true;
  bool _shareAnimationGeometry = true;
  // The three geometry listeners, removed exactly as they were added.
  rt::Dynamic _onBoundsInvalid, _onSubGeometryAdded, _onSubGeometryRemoved;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace q3d::entities
