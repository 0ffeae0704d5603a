/*
 * Copies touch events with a link to their source and registers the class. A stop marks the event
 * itself and its direct source.
 */
#include "q3d/events/TouchEvent3D.h"

#include "nme/display/DisplayObject.h"
#include "q3d/containers/ObjectContainer3D.h"
#include "q3d/events/PointerFields.inc"
#include "q3d/materials/MaterialBase.h"
#include "rt/Bind.h"

namespace q3d::events {

nme::events::EventPtr TouchEvent3D::clone() const {
  auto copy = std::make_shared<TouchEvent3D>(type);
  // Copies the whole hit at once; the vectors and the object behind its pointers are shared, not
  // duplicated.
  static_cast<PointerHit3D&>(*copy) = *this;
  copy->touchPointID = touchPointID;
  // Needs an event already held by a shared_ptr; const is dropped because a stop writes the
  // parent's flag.
  copy->_parentEvent = std::static_pointer_cast<TouchEvent3D>(std::const_pointer_cast<rt::Object>(shared_from_this()));
  return copy;
}

void TouchEvent3D::stopPropagation() {
  Event::stopPropagation();
  _allowedToPropagate = false;
  // Writes the flag directly instead of calling the parent's method, so the parent's own parent is
  // not touched.
  if (_parentEvent) _parentEvent->_allowedToPropagate = false;
}

void TouchEvent3D::stopImmediatePropagation() {
  Event::stopImmediatePropagation();
  _allowedToPropagate = false;
  if (_parentEvent) _parentEvent->_allowedToPropagate = false;
}

QN_REGISTER_CLASS(TouchEvent3D, "q3d.events.TouchEvent3D", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string>(rt::declared);
  QN_POINTER_EVENT_FIELDS(TouchEvent3D);
  c.field("touchPointID", &TouchEvent3D::touchPointID);
  c.constants({{"TOUCH_END", TouchEvent3D::TOUCH_END}, {"TOUCH_BEGIN", TouchEvent3D::TOUCH_BEGIN}, {"TOUCH_MOVE", TouchEvent3D::TOUCH_MOVE},
               {"TOUCH_OUT", TouchEvent3D::TOUCH_OUT}, {"TOUCH_OVER", TouchEvent3D::TOUCH_OVER}});
}

}  // namespace q3d::events
