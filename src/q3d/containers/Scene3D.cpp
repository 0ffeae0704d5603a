/*
 * Ties a scene to its hidden root container and keeps the list of partitions that a traversal
 * visits. create() builds the scene and then attaches the root, giving it the scene pointer and a
 * first partition that containers below inherit. Entities report to the scene, which forwards each
 * call to the entity's current implicit partition and lists that partition when it is first seen.
 * The list only grows here, so its order is stable.
 */
#include "q3d/containers/Scene3D.h"

#include <algorithm>

#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/traverse/PartitionTraverser.h"
#include "q3d/entities/Entity.h"
#include "q3d/events/Scene3DEvent.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::containers {

Scene3D::Scene3D() : _sceneGraphRoot(std::make_shared<ObjectContainer3D>()) {}

Scene3D::~Scene3D() {
  // The containers below keep no link to a scene that is gone.
  std::vector<ObjectContainer3D*> todo{_sceneGraphRoot.get()};
  while (!todo.empty()) {
    ObjectContainer3D* c = todo.back();
    todo.pop_back();
    // The field is reset directly, so no set_scene override runs and no REMOVED_FROM_SCENE goes
    // out from a scene being destroyed.
    c->_scene.reset();
    for (const auto& child : c->_children) todo.push_back(child.get());
  }
}

std::shared_ptr<Scene3D> Scene3D::create() {
  auto scene = std::make_shared<Scene3D>();
  // attachRoot uses shared_from_this, which works only once a shared_ptr owns the scene, so the
  // constructor cannot do it.
  scene->attachRoot();
  return scene;
}

void Scene3D::attachRoot() {
  _sceneGraphRoot->set_scene(std::static_pointer_cast<Scene3D>(shared_from_this()));
  // Marks the container whose transform and mouse settings its children leave out of their own.
  _sceneGraphRoot->_isRoot = true;
  _sceneGraphRoot->set_partition(std::make_shared<core::partition::Partition3D>(
      std::make_shared<core::partition::NodeBase>()));
}

Scene3D::Partition3DPtr Scene3D::set_partition(const Partition3DPtr& p) {
  // Reaches all containers that have no explicit partition on their way up. The new partition is
  // not listed for traversal until an entity registers with it or it is added directly.
  _sceneGraphRoot->set_partition(p);
  dispatchEvent(std::make_shared<events::Scene3DEvent>(events::Scene3DEvent::PARTITION_CHANGED, _sceneGraphRoot));
  return p;
}

void Scene3D::addPartitionUnique(const Partition3DPtr& p) {
  if (p && std::find(_partitions.begin(), _partitions.end(), p) == _partitions.end()) _partitions.push_back(p);
}

void Scene3D::traversePartitions(core::traverse::PartitionTraverser* traverser) {
  // A traversal may register further partitions. The fixed count leaves them for the next pass,
  // and indexing with a copied pointer stays valid if the vector reallocates.
  const std::size_t count = _partitions.size();
  auto& t = rt::deref(traverser);
  t.scene = std::static_pointer_cast<Scene3D>(shared_from_this());
  for (std::size_t i = 0; i < count; ++i) {
    auto partition = _partitions[i];
    partition->traverse(&t);
  }
}

// An entity without a partition (the scene's partition set to none) is
// simply not held anywhere until it gets one.
void Scene3D::registerEntity(entities::Entity* entity) {
  const auto& p = rt::deref(entity).get_implicitPartition();
  addPartitionUnique(p);
  if (p) p->markForUpdate(entity);
}

void Scene3D::unregisterEntity(entities::Entity* entity) {
  // Call this before the entity's implicit partition changes; afterwards the old partition is out
  // of reach and would keep the entity.
  if (const auto& p = rt::deref(entity).get_implicitPartition()) p->removeEntity(entity);
}

void Scene3D::invalidateEntityBounds(entities::Entity* entity) {
  if (const auto& p = rt::deref(entity).get_implicitPartition()) p->markForUpdate(entity);
}

// Lists the partition without marking the entity for update, which registerEntity does as well.
void Scene3D::registerPartition(entities::Entity* entity) { addPartitionUnique(rt::deref(entity).get_implicitPartition()); }

void Scene3D::unregisterPartition(entities::Entity* entity) { unregisterEntity(entity); }

namespace {
// Turns a member function that takes an entity into a bound call. A missing argument becomes a
// null pointer and is left to the member's own deref.
template <void (Scene3D::*F)(entities::Entity*)>
rt::Dynamic entityCall(rt::Object* o, rt::DynamicArgs a) {
  auto e = a.empty() ? nullptr : a[0].as<entities::Entity>();
  (static_cast<Scene3D*>(o)->*F)(e.get());
  return rt::Dynamic();
}
}  // namespace

QN_REGISTER_CLASS(Scene3D, "q3d.containers.Scene3D", nme::events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  // Goes through create() so that scenes made by the binding have their root attached.
  c.ctorFn([](rt::DynamicArgs) -> std::shared_ptr<rt::Object> { return Scene3D::create(); }, 0);
  c.prop("partition", &Scene3D::get_partition, &Scene3D::set_partition);
  c.prop("numChildren", &Scene3D::get_numChildren);
  c.method("addChild", &Scene3D::addChild);
  c.method("removeChild", &Scene3D::removeChild);
  c.method("removeChildAt", &Scene3D::removeChildAt);
  c.method("getChildAt", &Scene3D::getChildAt);
  c.method("contains", &Scene3D::contains);
  c.method("addPartitionUnique", &Scene3D::addPartitionUnique);
  c.methodFn("traversePartitions", 1, [](rt::Object* o, rt::DynamicArgs a) {
    auto t = a.empty() ? nullptr : a[0].as<core::traverse::PartitionTraverser>();
    static_cast<Scene3D*>(o)->traversePartitions(t.get());
    return rt::Dynamic();
  });
  c.methodFn("registerEntity", 1, entityCall<&Scene3D::registerEntity>);
  c.methodFn("unregisterEntity", 1, entityCall<&Scene3D::unregisterEntity>);
  c.methodFn("invalidateEntityBounds", 1, entityCall<&Scene3D::invalidateEntityBounds>);
  c.methodFn("registerPartition", 1, entityCall<&Scene3D::registerPartition>);
  c.methodFn("unregisterPartition", 1, entityCall<&Scene3D::unregisterPartition>);
  c.prop("_partitions", &Scene3D::partitions);
  c.prop("_sceneGraphRoot", &Scene3D::root);
}

}  // namespace q3d::containers
