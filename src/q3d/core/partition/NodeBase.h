#pragma once

#include <memory>
#include <vector>

#include "rt/Object.h"

namespace q3d::entities {
class Entity;
}
namespace q3d::core::traverse {
class PartitionTraverser;
}

namespace q3d::core::partition {

// A node of a partition tree; a new node has no parent and no children.
// The plain node keeps every entity node handed to it as a child and hands
// a traverser its children in order.
class NodeBase : public rt::Object {
  QN_OBJECT(NodeBase)
 public:
  NodeBase() = default;

  NodeBase* get_parent() const { return _parent; }
  int get_numChildNodes() const { return static_cast<int>(_childNodes.size()); }
  void addNode(const std::shared_ptr<NodeBase>& node);
  void removeNode(NodeBase* node);
  // The node of this tree where an entity belongs: here, for the plain node.
  virtual NodeBase* findPartitionForEntity(entities::Entity& entity) { return this; }
  virtual void acceptTraverser(traverse::PartitionTraverser& traverser);

 protected:
  // Hands the traverser each child node in order.
  void acceptChildren(traverse::PartitionTraverser& traverser);

  NodeBase* _parent = nullptr;  // cleared by the parent when it lets go
  std::vector<std::shared_ptr<NodeBase>> _childNodes;
};

// A node that holds nothing: it takes no nodes and shows a traverser
// nothing.
class NullNode : public NodeBase {
  QN_OBJECT(NullNode)
 public:
  NodeBase* findPartitionForEntity(entities::Entity&) override { return nullptr; }
  void acceptTraverser(traverse::PartitionTraverser&) override {}
};

}  // namespace q3d::core::partition
