#pragma once

#include <memory>

#include "q3d/core/partition/NodeBase.h"

namespace q3d::core::partition {

// The node that stands for one entity in a partition tree. It also links
// the entity into its partition's queue of entities waiting to be placed.
class EntityNode : public NodeBase {
  QN_OBJECT(EntityNode)
 public:
  explicit EntityNode(entities::Entity* entity = nullptr) : _entity(entity) {}

  // The entity owns its node: the node never outlives it.
  entities::Entity* get_entity() const { return _entity; }
  void removeFromParent() {
    if (_parent) _parent->removeNode(this);
  }
  // Called by an entity that goes while its node may still be queued.
  void detachEntity() { _entity = nullptr; }
  void acceptTraverser(traverse::PartitionTraverser& traverser) override;

  // Queue link of the partition that holds the node; the partition keeps
  // the queue.
  std::shared_ptr<EntityNode> _updateQueueNext;
  bool _queued = false;

 protected:
  entities::Entity* _entity;
};

using EntityNodePtr = std::shared_ptr<EntityNode>;

}  // namespace q3d::core::partition
