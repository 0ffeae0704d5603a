#pragma once

#include <memory>

#include "q3d/core/partition/EntityNode.h"

namespace q3d::core::partition {

// The spatial index of a scene's entities, over a tree of nodes (a plain
// node that holds nothing when made without a root). Placement is lazy:
// an entity that moves, changes its bounds or joins is only queued, and
// the queue is placed, and the queued entities' controllers run, at the
// start of the next traversal. The queue is intrusive, through the entity
// nodes' links, so queueing allocates nothing.
class Partition3D : public rt::Object {
  QN_OBJECT(Partition3D)
 public:
  explicit Partition3D(std::shared_ptr<NodeBase> rootNode = nullptr)
      : _rootNode(rootNode ? std::move(rootNode) : std::make_shared<NullNode>()) {}

  const std::shared_ptr<NodeBase>& get_rootNode() const { return _rootNode; }
  bool get_updatesMade() const { return _updatesMade; }
  bool isQueued(const entities::Entity& entity) const;
  bool get_showDebugBounds() const { return _rootNode->get_showDebugBounds(); }
  bool set_showDebugBounds(bool v) { return _rootNode->set_showDebugBounds(v); }

  // Queues the entity's node once, however often it is marked before the
  // next traversal; the node marked last stands first.
  void markForUpdate(entities::Entity* entity);
  // Takes the entity's node out of the tree and out of the queue.
  void removeEntity(entities::Entity* entity);
  // Places the queue, then lets the traverser walk the tree.
  void traverse(traverse::PartitionTraverser* traverser);
  // Places the queued nodes, marked last first, and runs each entity's
  // controller; nodes marked meanwhile wait for the next traversal.
  void updateEntities();

 protected:
  std::shared_ptr<NodeBase> _rootNode;
  bool _updatesMade = false;
  std::shared_ptr<EntityNode> _updateQueue;
};

using Partition3DPtr = std::shared_ptr<Partition3D>;

}  // namespace q3d::core::partition
