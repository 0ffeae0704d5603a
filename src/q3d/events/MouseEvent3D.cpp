/*
 * Copies mouse events so that each copy remembers its source, and carries a stop back along that
 * chain. The pointer fields come from a macro, and the rest are registered here.
 */
#include "q3d/events/MouseEvent3D.h"

#include "nme/display/DisplayObject.h"
#include "q3d/containers/ObjectContainer3D.h"
#include "q3d/events/PointerFields.inc"
#include "q3d/materials/MaterialBase.h"
#include "rt/Bind.h"

namespace q3d::events {

nme::events::EventPtr MouseEvent3D::clone() const {
  auto copy = std::make_shared<MouseEvent3D>(type);
  // Assigns only the hit part; its pointers are shared, so changing localPosition's vector through
  // the copy changes it for this event too.
  static_cast<PointerHit3D&>(*copy) = *this;
  copy->delta = delta;
  // The event must already be held by a shared_ptr. The cast drops const, because a later stop
  // writes to the parent.
  copy->_parentEvent = std::static_pointer_cast<MouseEvent3D>(std::const_pointer_cast<rt::Object>(shared_from_this()));
  copy->_allowedToPropagate = _allowedToPropagate;
  return copy;
}

void MouseEvent3D::stopPropagation() {
  Event::stopPropagation();
  _allowedToPropagate = false;
  // The parent does the same with its own parent, so the stop reaches the first event.
  if (_parentEvent) _parentEvent->stopPropagation();
}

void MouseEvent3D::stopImmediatePropagation() {
  Event::stopImmediatePropagation();
  _allowedToPropagate = false;
  if (_parentEvent) _parentEvent->stopImmediatePropagation();
}

QN_REGISTER_CLASS(MouseEvent3D, "q3d.events.MouseEvent3D", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string>(rt::declared);
  QN_POINTER_EVENT_FIELDS(MouseEvent3D);
  c.field("delta", &MouseEvent3D::delta);
  c.constants({{"MOUSE_OVER", MouseEvent3D::MOUSE_OVER}, {"MOUSE_OUT", MouseEvent3D::MOUSE_OUT}, {"MOUSE_UP", MouseEvent3D::MOUSE_UP}, {"MOUSE_DOWN", MouseEvent3D::MOUSE_DOWN},
               {"MOUSE_MOVE", MouseEvent3D::MOUSE_MOVE}, {"CLICK", MouseEvent3D::CLICK}, {"DOUBLE_CLICK", MouseEvent3D::DOUBLE_CLICK}, {"MOUSE_WHEEL", MouseEvent3D::MOUSE_WHEEL}});
}

}  // namespace q3d::events
