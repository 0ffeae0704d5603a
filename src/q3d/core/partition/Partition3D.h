#pragma once

#include <memory>

#include "q3d/core/partition/EntityNode.h"

namespace q3d::core::partition {

// A spatial partition of a scene's entities, over a tree of nodes. Without
// a root node it holds a node that holds nothing. Entities whose bounds or
// place changed wait in a queue and are placed at the start of the next
// traversal.
class Partition3D : public rt::Object {
  QN_OBJECT(Partition3D)
 public:
  explicit Partition3D(std::shared_ptr<NodeBase> rootNode = nullptr)
      : _rootNode(rootNode ? std::move(rootNode) : std::make_shared<NullNode>()) {}

  const std::shared_ptr<NodeBase>& get_rootNode() const { return _rootNode; }
  bool get_updatesMade() const { return _updatesMade; }
  bool isQueued(const entities::Entity& entity) const;

  void markForUpdate(entities::Entity* entity);
  void removeEntity(entities::Entity* entity);
  void traverse(traverse::PartitionTraverser* traverser);

 protected:
  void updateEntities();

  std::shared_ptr<NodeBase> _rootNode;
  std::shared_ptr<EntityNode> _updateQueue;
  bool _updatesMade = false;
};

using Partition3DPtr = std::shared_ptr<Partition3D>;

}  // namespace q3d::core::partition
