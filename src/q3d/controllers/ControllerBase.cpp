/*
 * Ties a controller to its target through a raw back pointer on the entity, which is set only
 * while automatic updating is on. The setters move that link, and notifyUpdate then marks the
 * entity in its implicit partition, if it has one. Moving the entity is left to the update
 * override of a subclass.
 */
#include "q3d/controllers/ControllerBase.h"

#include "q3d/core/partition/Partition3D.h"
#include "q3d/entities/Entity.h"
#include "q3d/errors/AbstractMethodError.h"
#include "rt/Bind.h"

namespace q3d::controllers {

ControllerBase::ControllerBase(const std::shared_ptr<entities::Entity>& targetObject) { set_targetObject(targetObject); }

// The entity holds a plain pointer, so it would dangle if the link outlived the controller.
ControllerBase::~ControllerBase() { unregister(); }

void ControllerBase::unregister() {
  // Another controller registered later keeps its place.
  if (_targetObject && _targetObject->_controller == this) _targetObject->_controller = nullptr;
}

std::shared_ptr<entities::Entity> ControllerBase::set_targetObject(const std::shared_ptr<entities::Entity>& v) {
  if (_targetObject == v) return v;
  // Must run before the assignment below, because unregister works on the stored target.
  if (_autoUpdate) unregister();
  _targetObject = v;
  if (_targetObject && _autoUpdate) _targetObject->_controller = this;
  notifyUpdate();
  return v;
}

bool ControllerBase::set_autoUpdate(bool v) {
  if (_autoUpdate == v) return v;
  // Switching on links the target but queues nothing; a change made while off waits for the next
  // notifyUpdate.
  _autoUpdate = v;
  if (!_targetObject) return v;
  if (v) _targetObject->_controller = this;
  else unregister();
  return v;
}

void ControllerBase::notifyUpdate() {
  if (_targetObject && _autoUpdate) {
    if (const auto& p = _targetObject->get_implicitPartition()) p->markForUpdate(_targetObject.get());
  }
}

void ControllerBase::update(bool) { errors::AbstractMethodError::raise(); }

QN_REGISTER_CLASS(ControllerBase, "q3d.controllers.ControllerBase", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.prop("targetObject", &ControllerBase::get_targetObject, &ControllerBase::set_targetObject);
  c.prop("autoUpdate", &ControllerBase::get_autoUpdate, &ControllerBase::set_autoUpdate);
  c.method("notifyUpdate", &ControllerBase::notifyUpdate);
  c.methodFn("update", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<ControllerBase*>(o)->update(rt::argOr(a, 0, true));
    return rt::Dynamic();
  });
}

}  // namespace q3d::controllers
