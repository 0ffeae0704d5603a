#pragma once

#include "rt/Object.h"

namespace q3d::core::partition {

// A node of a partition tree; a new node has no parent and no children.
class NodeBase : public rt::Object {
  QN_OBJECT(NodeBase)
 public:
  NodeBase() = default;
};

// A node that holds nothing.
class NullNode : public NodeBase {
  QN_OBJECT(NullNode)
};

}  // namespace q3d::core::partition
