#pragma once

#include <memory>

#include "rt/Object.h"

namespace q3d::containers {
class Scene3D;
}
namespace q3d::entities {
class Entity;
}
namespace q3d::core::base {
class IRenderable;
}
namespace q3d::core::partition {
class NodeBase;
}

namespace q3d::core::traverse {

// Visits the nodes of a partition tree; each kind of traversal (drawing,
// shadows, picking) says what it does with the entities and renderables it
// meets. The base enters every node and keeps nothing.
class PartitionTraverser : public rt::Object {
  QN_OBJECT(PartitionTraverser)
 public:
  PartitionTraverser() = default;

  virtual bool enterNode(partition::NodeBase& node) { return true; }
  virtual void applyEntity(entities::Entity& entity) {}
  virtual void applyRenderable(base::IRenderable& renderable) {}

  // The scene being traversed, set by the scene before it hands the
  // traverser to its partitions.
  std::shared_ptr<containers::Scene3D> scene;
  // Grows by one at every traversal of a partition.
  static int _collectionMark;
};

using PartitionTraverserPtr = std::shared_ptr<PartitionTraverser>;

}  // namespace q3d::core::traverse
