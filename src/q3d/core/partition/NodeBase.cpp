#include "q3d/core/partition/NodeBase.h"

#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/traverse/PartitionTraverser.h"
#include "q3d/entities/Entity.h"
#include "q3d/primitives/WireframePrimitiveBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/Error.h"

namespace q3d::core::partition {

NodeBase::NodeBase() = default;

NodeBase::~NodeBase() {
  for (const auto& child : _childNodes) child->_parent = nullptr;
}

void NodeBase::addToCounts(int delta) {
  for (NodeBase* n = this; n; n = n->_parent) n->_numEntities += delta;
}

void NodeBase::addNode(const std::shared_ptr<NodeBase>& node) {
  NodeBase& n = rt::deref(node);
  if (n._parent == this) return;
  // The nodes stay a tree: neither this node nor an ancestor of it can
  // become its child.
  for (const NodeBase* a = this; a; a = a->_parent)
    if (a == &n) throw rt::Error("A node cannot be added to itself or to one of its children");
  auto keep = node;
  if (n._parent) n._parent->removeNode(&n);
  n._parent = this;
  _childNodes.push_back(std::move(keep));
  ++_numChildNodes;
  n.set_showDebugBounds(_debugPrimitive != nullptr);
  addToCounts(n._numEntities);
}

void NodeBase::removeNode(NodeBase* node) {
  for (std::size_t i = 0; i < _childNodes.size(); ++i) {
    if (_childNodes[i].get() != node) continue;
    auto gone = std::move(_childNodes[i]);
    if (i + 1 != _childNodes.size()) _childNodes[i] = std::move(_childNodes.back());
    _childNodes.pop_back();
    --_numChildNodes;
    gone->_parent = nullptr;
    addToCounts(-gone->_numEntities);
    return;
  }
}

void NodeBase::updateNumEntities(int value) { addToCounts(value - _numEntities); }

void NodeBase::acceptTraverser(traverse::PartitionTraverser& traverser) {
  if (_numEntities == 0 && !_debugPrimitive) return;
  if (!traverser.enterNode(*this)) return;
  // The count is read again before each child: a traverser may change the
  // tree while it walks it. An entity node taken out during its visit lives
  // on, as its entity owns it; any other child is held for its visit.
  //
  // The walk waits on memory: what the visit of a child reads first is
  // fetched ahead of it in three steps (the node, then its entity's state,
  // then the entity's world bounds).
  constexpr std::size_t NODE = 12, ENTITY = 8, BOUNDS = 4;
  for (int i = 0; i < _numChildNodes; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const std::size_t n = _childNodes.size();
    if (at + NODE < n) __builtin_prefetch(_childNodes[at + NODE].get());
    if (at + ENTITY < n)
      if (const entities::Entity* e = _childNodes[at + ENTITY]->_entity) e->prefetchCullState();
    if (at + BOUNDS < n)
      if (const entities::Entity* e = _childNodes[at + BOUNDS]->_entity) e->prefetchWorldBounds();
    if (_childNodes[at]->_entity) {
      _childNodes[at]->acceptTraverser(traverser);
    } else {
      const auto held = _childNodes[at];
      held->acceptTraverser(traverser);
    }
  }
  if (_debugPrimitive) {
    if (auto* renderable = dynamic_cast<base::IRenderable*>(_debugPrimitive.get())) traverser.applyRenderable(*renderable);
  }
}

bool NodeBase::set_showDebugBounds(bool value) {
  if ((_debugPrimitive != nullptr) == value) return value;
  if (value) {
    _debugPrimitive = createDebugBounds();
  } else {
    auto gone = std::move(_debugPrimitive);
    gone->dispose();
  }
  const int n = _numChildNodes;
  for (int i = 0; i < n; ++i) _childNodes[static_cast<std::size_t>(i)]->set_showDebugBounds(value);
  return value;
}

QN_REGISTER_CLASS(NodeBase, "q3d.core.partition.NodeBase", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.prop("parent", [](NodeBase* n) -> rt::ObjectPtr { return n->get_parent() ? n->get_parent()->shared_from_this() : nullptr; });
  c.prop("numEntities", &NodeBase::get_numEntities);
  c.prop("numChildNodes", &NodeBase::get_numChildNodes);
  c.prop("showDebugBounds", &NodeBase::get_showDebugBounds, &NodeBase::set_showDebugBounds);
  c.field("_collectionMark", &NodeBase::_collectionMark);
  c.method("addNode", &NodeBase::addNode);
  c.method("updateNumEntities", &NodeBase::updateNumEntities);
  c.method("createDebugBounds", &NodeBase::createDebugBounds);
  // Members the subclasses use, reachable by name too.
  struct Reach : NodeBase {
    using NodeBase::_childNodes;
    using NodeBase::_debugPrimitive;
    using NodeBase::_numChildNodes;
    using NodeBase::_numEntities;
  using NodeBase::_entity;
  using NodeBase::_parent;
  };
  rt::bindMethod(c, "findPartitionForEntity", &NodeBase::findPartitionForEntity);
  c.method("isInFrustum", &NodeBase::isInFrustum);
  rt::bindMethod(c, "acceptTraverser", &NodeBase::acceptTraverser);
  c.prop("_entity", [](NodeBase* o) { return o->*&Reach::_entity; });
  c.prop("_parent", [](NodeBase* o) { return o->*&Reach::_parent; });
  c.prop("_childNodes", [](NodeBase* o) { return o->*&Reach::_childNodes; });
  c.prop("_debugPrimitive", [](NodeBase* o) { return o->*&Reach::_debugPrimitive; });
  c.prop("_numChildNodes", [](NodeBase* o) { return o->*&Reach::_numChildNodes; });
  c.prop("_numEntities", [](NodeBase* o) { return o->*&Reach::_numEntities; });
}
QN_REGISTER_CLASS(NullNode, "q3d.core.partition.NullNode", NodeBase) { c.ctor<>(); }

}  // namespace q3d::core::partition
