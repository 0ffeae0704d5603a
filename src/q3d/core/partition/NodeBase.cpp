#include "q3d/core/partition/NodeBase.h"

#include <algorithm>

#include "q3d/core/traverse/PartitionTraverser.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::partition {

void NodeBase::addNode(const std::shared_ptr<NodeBase>& node) {
  NodeBase& n = rt::deref(node);
  if (n._parent == this) return;
  auto keep = node;
  if (n._parent) n._parent->removeNode(&n);
  n._parent = this;
  _childNodes.push_back(keep);
}

void NodeBase::removeNode(NodeBase* node) {
  auto it = std::find_if(_childNodes.begin(), _childNodes.end(), [&](const auto& c) { return c.get() == node; });
  if (it == _childNodes.end()) return;
  (*it)->_parent = nullptr;
  _childNodes.erase(it);
}

void NodeBase::acceptTraverser(traverse::PartitionTraverser& traverser) {
  if (traverser.enterNode(*this)) acceptChildren(traverser);
}

void NodeBase::acceptChildren(traverse::PartitionTraverser& traverser) {
  // A traverser may move nodes while it visits them: walk a stable count.
  for (std::size_t i = 0; i < _childNodes.size(); ++i) {
    auto child = _childNodes[i];
    child->acceptTraverser(traverser);
  }
}

QN_REGISTER_CLASS(NodeBase, "q3d.core.partition.NodeBase", rt::Object) {
  c.ctor<>();
  c.prop("numChildNodes", &NodeBase::get_numChildNodes);
}
QN_REGISTER_CLASS(NullNode, "q3d.core.partition.NullNode", NodeBase) { c.ctor<>(); }

}  // namespace q3d::core::partition
