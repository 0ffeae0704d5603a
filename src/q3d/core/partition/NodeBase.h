#pragma once

#include <memory>
#include <vector>

#include "nme/geom/Vector3D.h"
#include "rt/Object.h"

namespace q3d::entities {
class Entity;
}
namespace q3d::core::math {
class Plane3D;
}
namespace q3d::core::traverse {
class PartitionTraverser;
}
namespace q3d::primitives {
class WireframePrimitiveBase;
}

namespace q3d::core::partition {

// A node of a partition tree; a new node has no parent and no children.
// Every node keeps the number of entities in its subtree, so that a walk
// skips empty subtrees without asking the traverser. No node kind of this
// engine subdivides space: each takes the entity nodes handed to it as
// direct children.
class NodeBase : public rt::Object {
  QN_OBJECT(NodeBase)
 public:
  using Plane3DPtr = std::shared_ptr<math::Plane3D>;
  using WireframePtr = std::shared_ptr<primitives::WireframePrimitiveBase>;

  NodeBase();
  ~NodeBase() override;

  NodeBase* get_parent() const { return _parent; }
  int get_numEntities() const { return _numEntities; }
  int get_numChildNodes() const { return _numChildNodes; }
  NodeBase* childAt(int i) const { return _childNodes[static_cast<std::size_t>(i)].get(); }
  bool get_showDebugBounds() const { return _debugPrimitive != nullptr; }
  bool set_showDebugBounds(bool value);

  // Attaches a child, taking it from a former parent first, and adds its
  // entities to this node and every ancestor.
  void addNode(const std::shared_ptr<NodeBase>& node);
  // Detaches a child: the last child takes its place, so the order of the
  // others changes. A node that is no child here changes nothing.
  void removeNode(NodeBase* node);
  // Sets this node's entity count and carries the difference up the tree.
  void updateNumEntities(int value);
  // The node of this tree where an entity's node belongs: here.
  virtual NodeBase* findPartitionForEntity(entities::Entity& entity) { return this; }
  // Whether the node can hold anything inside the first count planes.
  virtual bool isInFrustum(const std::vector<Plane3DPtr>& planes, int count) { return true; }
  // Whether the node can hold anything the ray (in scene space) hits.
  virtual bool isIntersectingRay(const nme::geom::Vector3DPtr& rayPosition, const nme::geom::Vector3DPtr& rayDirection) {
    return true;
  }
  virtual void acceptTraverser(traverse::PartitionTraverser& traverser);
  // The wireframe that shows the node's bounds, or none.
  virtual WireframePtr createDebugBounds() { return nullptr; }

  // The traversal that last met this node; only traversers write it.
  int _collectionMark = 0;

 protected:
  void addToCounts(int delta);

  // The entity of an entity node (null for the other kinds): the walk
  // reads it of children it has not reached yet.
  entities::Entity* _entity = nullptr;

  NodeBase* _parent = nullptr;  // cleared by the parent when it lets go or goes
  std::vector<std::shared_ptr<NodeBase>> _childNodes;
  int _numChildNodes = 0;
  WireframePtr _debugPrimitive;
  int _numEntities = 0;
};

// The root of a partition made without one: a plain node.
class NullNode : public NodeBase {
  QN_OBJECT(NullNode)
 public:
  NullNode() = default;
};

using NodeBasePtr = std::shared_ptr<NodeBase>;

}  // namespace q3d::core::partition
