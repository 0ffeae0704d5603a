/*
 * Aims the target at a point or an object and keeps one listener on the object currently looked
 * at. Setting either kind of goal clears the other, and swapping objects takes the listener off
 * the old one before the new one gets it. The listener only queues an update; the turning happens
 * in update.
 */
#include "q3d/controllers/LookAtController.h"

#include "q3d/entities/Entity.h"
#include "q3d/events/Object3DEvent.h"
#include "rt/Bind.h"

namespace q3d::controllers {

using events::Object3DEvent;

LookAtController::LookAtController(const std::shared_ptr<entities::Entity>& targetObject,
                                   const ContainerPtr& lookAtObject)
    : ControllerBase(targetObject) {
  // Has to exist before set_lookAtObject below, which registers it.
  _onLookAtObjectChanged = nme::events::EventDispatcher::makeListener([this](Object3DEvent&) { onLookAtObjectChanged(); });
  if (lookAtObject) set_lookAtObject(lookAtObject);
  else set_lookAtPosition(std::make_shared<nme::geom::Vector3D>(0, 0, 0, 0));
}

// The listener captures this controller, so it must not stay on an object that outlives it.
LookAtController::~LookAtController() { stopListening(); }

void LookAtController::stopListening() {
  if (_lookAtObject) _lookAtObject->removeEventListener(Object3DEvent::SCENETRANSFORM_CHANGED, _onLookAtObjectChanged);
}

LookAtController::Vector3DPtr LookAtController::set_upAxis(const Vector3DPtr& v) {
  _upAxis = v;
  // Queued without comparing, so setting the same vector again after editing it in place requests
  // an update.
  notifyUpdate();
  return v;
}

LookAtController::Vector3DPtr LookAtController::set_lookAtPosition(const Vector3DPtr& v) {
  if (_lookAtObject) {
    stopListening();
    _lookAtObject.reset();
  }
  _lookAtPosition = v;
  notifyUpdate();
  return v;
}

LookAtController::ContainerPtr LookAtController::set_lookAtObject(const ContainerPtr& v) {
  // Cleared before the equality test: passing null while a point is set leaves no goal at all, and
  // returns without queueing.
  _lookAtPosition.reset();
  if (_lookAtObject == v) return v;
  stopListening();
  _lookAtObject = v;
  if (_lookAtObject) _lookAtObject->addEventListener(Object3DEvent::SCENETRANSFORM_CHANGED, _onLookAtObjectChanged);
  notifyUpdate();
  return v;
}

void LookAtController::update(bool) {
  if (!_targetObject) return;
  if (_lookAtPosition) {
    _targetObject->lookAt(_lookAtPosition, _upAxis);
  } else if (_lookAtObject) {
    // Outside a scene the object's own position stands in for its scene position.
    _targetObject->lookAt(_lookAtObject->get_scene() ? _lookAtObject->get_scenePosition() : _lookAtObject->get_position(),
                          _upAxis);
  }
}

QN_REGISTER_CLASS(LookAtController, "q3d.controllers.LookAtController", ControllerBase) {
  c.ctor<std::shared_ptr<entities::Entity>, LookAtController::ContainerPtr>(rt::declared, rt::declared);
  c.prop("upAxis", &LookAtController::get_upAxis, &LookAtController::set_upAxis);
  c.prop("lookAtPosition", &LookAtController::get_lookAtPosition, &LookAtController::set_lookAtPosition);
  c.prop("lookAtObject", &LookAtController::get_lookAtObject, &LookAtController::set_lookAtObject);
  // Members the subclasses use, reachable by name too.
  struct Reach : LookAtController {
    using LookAtController::onLookAtObjectChanged;
  };
  // Reach makes the protected method public, so its address can be taken here.
  c.method("onLookAtObjectChanged", &Reach::onLookAtObjectChanged);
}

}  // namespace q3d::controllers
