#include "q3d/core/partition/Partition3D.h"

#include "q3d/core/traverse/PartitionTraverser.h"
#include "q3d/entities/Entity.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::partition {

bool Partition3D::isQueued(const entities::Entity& entity) const {
  for (const EntityNode* n = _updateQueue.get(); n; n = n->_updateQueueNext.get())
    if (n->get_entity() == &entity) return true;
  return false;
}

void Partition3D::markForUpdate(entities::Entity* entity) {
  const auto& node = rt::deref(entity).getEntityPartitionNode();
  // The queue holds a node once; a node is in one queue at a time.
  if (node->_queued) return;
  node->_updateQueueNext = std::move(_updateQueue);
  node->_queued = true;
  _updateQueue = node;
  _updatesMade = true;
}

void Partition3D::removeEntity(entities::Entity* entity) {
  EntityNode& node = *rt::deref(entity).getEntityPartitionNode();
  node.removeFromParent();
  if (node._queued) {
    for (auto* link = &_updateQueue; *link; link = &(*link)->_updateQueueNext) {
      if (link->get() == &node) {
        *link = std::move(node._updateQueueNext);
        node._queued = false;
        break;
      }
    }
  }
  node._updateQueueNext.reset();
  _updatesMade = _updateQueue != nullptr;
}

void Partition3D::updateEntities() {
  auto node = std::move(_updateQueue);
  _updatesMade = false;
  while (node) {
    auto next = std::move(node->_updateQueueNext);
    node->_queued = false;
    // An entity that went while queued leaves a node without entity.
    if (entities::Entity* entity = node->get_entity()) {
      NodeBase* target = _rootNode->findPartitionForEntity(*entity);
      if (target && node->get_parent() != target) target->addNode(node);
      entity->internalUpdate();
    }
    node = std::move(next);
  }
}

void Partition3D::traverse(traverse::PartitionTraverser* traverser) {
  if (_updatesMade) updateEntities();
  ++traverse::PartitionTraverser::_collectionMark;
  _rootNode->acceptTraverser(rt::deref(traverser));
}

QN_REGISTER_CLASS(Partition3D, "q3d.core.partition.Partition3D", rt::Object) {
  c.ctor<std::shared_ptr<NodeBase>>(nullptr);
  c.prop("rootNode", &Partition3D::get_rootNode);
}

}  // namespace q3d::core::partition
