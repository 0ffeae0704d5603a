#pragma once

#include <memory>
#include <vector>

#include "nme/events/EventDispatcher.h"
#include "q3d/containers/ObjectContainer3D.h"

namespace q3d::entities {
class Entity;
}
namespace q3d::core::traverse {
class PartitionTraverser;
}

namespace q3d::containers {

// A scene: a hidden root container that takes the top-level objects, and
// the partitions that hold the scene's entities, each once, in order of
// first registration.
class Scene3D : public nme::events::EventDispatcher {
  QN_OBJECT(Scene3D)
 public:
  using Partition3DPtr = core::partition::Partition3DPtr;

  // Scenes are made through create(): the root needs the scene's own
  // pointer.
  static std::shared_ptr<Scene3D> create();
  Scene3D();
  ~Scene3D() override;

  ObjectContainer3DPtr addChild(const ObjectContainer3DPtr& child) { return _sceneGraphRoot->addChild(child); }
  void removeChild(const ObjectContainer3DPtr& child) { _sceneGraphRoot->removeChild(child); }
  void removeChildAt(int index) { _sceneGraphRoot->removeChildAt(index); }
  ObjectContainer3DPtr getChildAt(int index) const { return _sceneGraphRoot->getChildAt(index); }
  bool contains(const ObjectContainer3DPtr& child) const { return _sceneGraphRoot->contains(child); }
  int get_numChildren() const { return _sceneGraphRoot->get_numChildren(); }
  const Partition3DPtr& get_partition() const { return _sceneGraphRoot->get_partition(); }
  Partition3DPtr set_partition(const Partition3DPtr& p);
  // Adds a partition unless it is listed already; a missing one is never
  // listed.
  void addPartitionUnique(const Partition3DPtr& p);
  const std::vector<Partition3DPtr>& partitions() const { return _partitions; }

  // Hands the traverser to each partition listed when the pass starts, in
  // order of first registration.
  void traversePartitions(core::traverse::PartitionTraverser* traverser);
  // Called by entities, through their current implicit partition.
  void registerEntity(entities::Entity* entity);
  void unregisterEntity(entities::Entity* entity);
  void invalidateEntityBounds(entities::Entity* entity);
  void registerPartition(entities::Entity* entity);
  void unregisterPartition(entities::Entity* entity);
  const ObjectContainer3DPtr& root() const { return _sceneGraphRoot; }

 private:
  void attachRoot();

  ObjectContainer3DPtr _sceneGraphRoot;
  std::vector<Partition3DPtr> _partitions;
};

using Scene3DPtr = std::shared_ptr<Scene3D>;

}  // namespace q3d::containers
