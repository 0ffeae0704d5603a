#pragma once

#include <memory>

#include "q3d/core/partition/NodeBase.h"

namespace q3d::core::partition {

// A spatial partition of a scene's entities, over a tree of nodes. Without
// a root node it holds a node that holds nothing.
class Partition3D : public rt::Object {
  QN_OBJECT(Partition3D)
 public:
  explicit Partition3D(std::shared_ptr<NodeBase> rootNode = nullptr)
      : _rootNode(rootNode ? std::move(rootNode) : std::make_shared<NullNode>()) {}

  const std::shared_ptr<NodeBase>& get_rootNode() const { return _rootNode; }

 protected:
  std::shared_ptr<NodeBase> _rootNode;
};

using Partition3DPtr = std::shared_ptr<Partition3D>;

}  // namespace q3d::core::partition
