#include "q3d/containers/Scene3D.h"

#include <algorithm>

#include "q3d/events/Scene3DEvent.h"
#include "rt/Bind.h"

namespace q3d::containers {

Scene3D::Scene3D() : _sceneGraphRoot(std::make_shared<ObjectContainer3D>()) {}

Scene3D::~Scene3D() {
  // The containers below keep no link to a scene that is gone.
  std::vector<ObjectContainer3D*> todo{_sceneGraphRoot.get()};
  while (!todo.empty()) {
    ObjectContainer3D* c = todo.back();
    todo.pop_back();
    c->_scene.reset();
    for (const auto& child : c->_children) todo.push_back(child.get());
  }
}

std::shared_ptr<Scene3D> Scene3D::create() {
  auto scene = std::make_shared<Scene3D>();
  scene->attachRoot();
  return scene;
}

void Scene3D::attachRoot() {
  _sceneGraphRoot->set_scene(std::static_pointer_cast<Scene3D>(shared_from_this()));
  _sceneGraphRoot->_isRoot = true;
  _sceneGraphRoot->set_partition(std::make_shared<core::partition::Partition3D>(
      std::make_shared<core::partition::NodeBase>()));
}

Scene3D::Partition3DPtr Scene3D::set_partition(const Partition3DPtr& p) {
  _sceneGraphRoot->set_partition(p);
  dispatchEvent(std::make_shared<events::Scene3DEvent>(events::Scene3DEvent::PARTITION_CHANGED, _sceneGraphRoot));
  return p;
}

void Scene3D::addPartitionUnique(const Partition3DPtr& p) {
  if (p && std::find(_partitions.begin(), _partitions.end(), p) == _partitions.end()) _partitions.push_back(p);
}

QN_REGISTER_CLASS(Scene3D, "q3d.containers.Scene3D", nme::events::EventDispatcher) {
  c.ctorFn([](rt::DynamicArgs) -> std::shared_ptr<rt::Object> { return Scene3D::create(); }, 0);
  c.prop("partition", &Scene3D::get_partition, &Scene3D::set_partition);
  c.prop("numChildren", &Scene3D::get_numChildren);
  c.method("addChild", &Scene3D::addChild);
  c.method("removeChild", &Scene3D::removeChild);
  c.method("removeChildAt", &Scene3D::removeChildAt);
  c.method("getChildAt", &Scene3D::getChildAt);
  c.method("contains", &Scene3D::contains);
  c.method("addPartitionUnique", &Scene3D::addPartitionUnique);
}

}  // namespace q3d::containers
