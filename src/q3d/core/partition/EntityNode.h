#pragma once

#include <memory>

#include "q3d/core/partition/NodeBase.h"

namespace q3d::core::base {
class IRenderable;
}
namespace q3d::cameras {
class Camera3D;
}

namespace q3d::core::partition {

// The leaf that stands for one entity in a partition tree; it counts as
// one entity. Its frustum and ray tests answer from the entity's
// visibility and bounds; each kind hands the entity to a traverser as fits
// the kind. It also links the entity into its partition's queue of
// entities waiting to be placed.
class EntityNode : public NodeBase {
  QN_OBJECT(EntityNode)
 public:
  explicit EntityNode(entities::Entity* entity = nullptr);

  // The entity owns its node and detaches it when it goes.
  entities::Entity* get_entity() const { return _entity; }
  void removeFromParent() {
    if (_parent) _parent->removeNode(this);
    _parent = nullptr;
  }
  void detachEntity() { _entity = nullptr; }

  // False for an invisible entity, without touching its bounds; otherwise
  // the answer of the entity's world bounds.
  bool isInFrustum(const std::vector<Plane3DPtr>& planes, int count) override;
  // The entity's own ray test, which fills its pick record on a hit.
  bool isIntersectingRay(const nme::geom::Vector3DPtr& rayPosition, const nme::geom::Vector3DPtr& rayDirection) override;
  // Hands the traverser the entity, without asking it to enter.
  void acceptTraverser(traverse::PartitionTraverser& traverser) override;

  // Queue link of the partition that holds the node, and whether the node
  // is queued; only the partition reads and writes them.
  std::shared_ptr<EntityNode> _updateQueueNext;
  bool _queued = false;

 protected:
  // Enters, then hands over the entity: the first steps of every kind.
  bool enterAndApplyEntity(traverse::PartitionTraverser& traverser);
  entities::Entity& entity() const;
};

using EntityNodePtr = std::shared_ptr<EntityNode>;

// The node of a segment set or a 3D sprite: handed over as an entity, then
// as a renderable.
class RenderableNode : public EntityNode {
  QN_OBJECT(RenderableNode)
 public:
  // R is an entity that is also a renderable.
  template <class R>
  explicit RenderableNode(R* renderable) : EntityNode(renderable), _renderable(renderable) {}

  void acceptTraverser(traverse::PartitionTraverser& traverser) override;

 private:
  base::IRenderable* _renderable;
};

// The node of a sky box: handed over as the sky box. It passes every
// frustum test while its sky box is visible.
class SkyBoxNode : public EntityNode {
  QN_OBJECT(SkyBoxNode)
 public:
  template <class S>
  explicit SkyBoxNode(S* skyBox) : EntityNode(skyBox), _skyBox(skyBox) {}

  bool isInFrustum(const std::vector<Plane3DPtr>& planes, int count) override;
  void acceptTraverser(traverse::PartitionTraverser& traverser) override;

 private:
  base::IRenderable* _skyBox;
};

// The node of a camera: no traverser ever meets it.
class CameraNode : public EntityNode {
  QN_OBJECT(CameraNode)
 public:
  template <class C>
  explicit CameraNode(C* camera) : EntityNode(camera) {}

  void acceptTraverser(traverse::PartitionTraverser&) override {}
};

}  // namespace q3d::core::partition
