#pragma once

#include <memory>

#include "q3d/containers/ObjectContainer3D.h"

namespace q3d::bounds {
class BoundingVolumeBase;
using BoundingVolumeBasePtr = std::shared_ptr<BoundingVolumeBase>;
}
namespace q3d::core::partition {
class EntityNode;
using EntityNodePtr = std::shared_ptr<EntityNode>;
}
namespace q3d::core::pick {
class IPickingCollider;
class PickingCollisionVO;
using IPickingColliderPtr = std::shared_ptr<IPickingCollider>;
using PickingCollisionVOPtr = std::shared_ptr<PickingCollisionVO>;
}

namespace q3d::entities {

// A scene node that can be culled, drawn and picked: a bounding volume in
// its own space and one in scene space, each refitted on first use after a
// change; a node in its scene's partition; a ray test against its bounds.
// Each kind of entity says how its node is made and how its bounds fit.
class Entity : public containers::ObjectContainer3D {
  QN_OBJECT(Entity)
 public:
  using BoundsPtr = bounds::BoundingVolumeBasePtr;

  Entity();
  ~Entity() override;

  virtual const BoundsPtr& get_bounds();
  BoundsPtr set_bounds(const BoundsPtr& b);
  const BoundsPtr& get_worldBounds();
  bool get_showBounds() const { return _showBounds; }
  bool set_showBounds(bool v);
  const core::pick::IPickingColliderPtr& get_pickingCollider() const { return _pickingCollider; }
  virtual core::pick::IPickingColliderPtr set_pickingCollider(const core::pick::IPickingColliderPtr& v);
  const core::pick::PickingCollisionVOPtr& get_pickingCollisionVO();
  bool get_staticNode() const { return _staticNode; }
  bool set_staticNode(bool v) { return _staticNode = v; }
  bool get_shaderPickingDetails() const { return _shaderPickingDetails; }
  bool set_shaderPickingDetails(bool v) { return _shaderPickingDetails = v; }
  bool get_boundsInvalid() const { return _boundsInvalid; }
  bool get_worldBoundsInvalid() const { return _worldBoundsInvalid; }
  // Hints for a walk over many entities: the state a frustum test reads
  // first (visibility, the world-bounds pointer and flag), then the world
  // bounds themselves. They read nothing.
  void prefetchCullState() const {
    __builtin_prefetch(&_explicitVisibility);
    __builtin_prefetch(&_worldBounds);
  }
  void prefetchWorldBounds() const {
    const char* bounds = reinterpret_cast<const char*>(_worldBounds.get());
    __builtin_prefetch(bounds);
    __builtin_prefetch(bounds + 64);
  }

  const core::partition::EntityNodePtr& getEntityPartitionNode();
  void internalUpdate();
  virtual bool collidesBefore(double shortestCollisionDistance, bool findClosest);
  bool isIntersectingRay(const Vector3DPtr& rayPosition, const Vector3DPtr& rayDirection);
  void updateWorldBounds();
  virtual void invalidateBounds();

  std::shared_ptr<containers::Scene3D> set_scene(const std::shared_ptr<containers::Scene3D>& scene) override;
  Partition3DPtr set_implicitPartition(const Partition3DPtr& p) override;
  bool set_ignoreTransform(bool v) override;
  void updateMouseChildren() override;
  void invalidateSceneTransform() override;
  std::string get_assetType() const override { return "entity"; }
  double get_minX() override;
  double get_minY() override;
  double get_minZ() override;
  double get_maxX() override;
  double get_maxY() override;
  double get_maxZ() override;

 protected:
  virtual core::partition::EntityNodePtr createEntityPartitionNode();
  virtual BoundsPtr getDefaultBoundingVolume();
  // Refits _bounds and clears _boundsInvalid.
  virtual void updateBounds();
  void notifySceneBoundsInvalid();
  void notifyPartitionAssigned();
  void notifyPartitionUnassigned();
  void addBounds();
  void removeBounds();
  const bounds::BoundingVolumeBase& localBounds() {
    if (_boundsInvalid) updateBounds();
    return *_bounds;
  }

  bool _showBounds = false;
  core::partition::EntityNodePtr _partitionNode;
  bool _boundsIsShown = false;
  bool _shaderPickingDetails = false;
  core::pick::PickingCollisionVOPtr _pickingCollisionVO;
  core::pick::IPickingColliderPtr _pickingCollider;
  bool _staticNode = false;
  BoundsPtr _bounds;
  bool _boundsInvalid = true;
  BoundsPtr _worldBounds;
  bool _worldBoundsInvalid = true;
};

using EntityPtr = std::shared_ptr<Entity>;

}  // namespace q3d::entities
