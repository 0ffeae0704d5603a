#include "q3d/core/partition/Partition3D.h"

#include "q3d/bounds/BoundingVolumeBase.h"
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
  // The node's own flag stands for a walk of the queue: a node is in one
  // queue at a time, since a scene takes an entity out of its old
  // partition before it marks it in another.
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
  // A node queued elsewhere keeps its place in that queue.
  if (!node._queued) node._updateQueueNext.reset();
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
      if (target && node->get_parent() != target) {
        node->removeFromParent();
        target->addNode(node);
      }
      entity->internalUpdate();
    }
    node = std::move(next);
  }
}

void Partition3D::traverse(traverse::PartitionTraverser* traverser) {
  auto& t = rt::deref(traverser);
  if (_updatesMade) updateEntities();
  // Wraps as a 32-bit counter.
  auto& mark = traverse::PartitionTraverser::_collectionMark;
  mark = static_cast<int>(static_cast<unsigned>(mark) + 1u);
  _rootNode->acceptTraverser(t);
}

QN_REGISTER_CLASS(Partition3D, "q3d.core.partition.Partition3D", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::shared_ptr<NodeBase>>(rt::declared);
  c.prop("rootNode", &Partition3D::get_rootNode);
  c.prop("showDebugBounds", &Partition3D::get_showDebugBounds, &Partition3D::set_showDebugBounds);
  c.method("updateEntities", &Partition3D::updateEntities);
  c.methodFn("traverse", 1, [](rt::Object* o, rt::DynamicArgs a) {
    auto t = a.empty() ? nullptr : a[0].as<traverse::PartitionTraverser>();
    static_cast<Partition3D*>(o)->traverse(t.get());
    return rt::Dynamic();
  });
  c.methodFn("markForUpdate", 1, [](rt::Object* o, rt::DynamicArgs a) {
    auto e = a.empty() ? nullptr : a[0].as<entities::Entity>();
    static_cast<Partition3D*>(o)->markForUpdate(e.get());
    return rt::Dynamic();
  });
  c.methodFn("removeEntity", 1, [](rt::Object* o, rt::DynamicArgs a) {
    auto e = a.empty() ? nullptr : a[0].as<entities::Entity>();
    static_cast<Partition3D*>(o)->removeEntity(e.get());
    return rt::Dynamic();
  });
  // Members the subclasses use, reachable by name too.
  struct Reach : Partition3D {
    using Partition3D::_updateQueue;
    using Partition3D::_updatesMade;
  using Partition3D::_rootNode;
  };
  c.prop("_rootNode", [](Partition3D* o) { return o->*&Reach::_rootNode; });
  c.prop("_updateQueue", [](Partition3D* o) { return o->*&Reach::_updateQueue; });
  c.prop("_updatesMade", [](Partition3D* o) { return o->*&Reach::_updatesMade; });
}

}  // namespace q3d::core::partition
