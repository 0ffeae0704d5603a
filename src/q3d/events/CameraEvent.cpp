/*
 * Copies and binds the camera event; a clone repeats the type, the camera and both the bubbling
 * and cancelable flags, so it can be dispatched just as the first was.
 */
#include "q3d/events/CameraEvent.h"

#include "rt/Bind.h"

namespace q3d::events {

nme::events::EventPtr CameraEvent::clone() const { return std::make_shared<CameraEvent>(type, _camera, bubbles, cancelable); }

QN_REGISTER_CLASS(CameraEvent, "q3d.events.CameraEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, rt::ObjectPtr, bool, bool>(rt::declared, rt::declared, rt::declared, rt::declared);
  c.prop("camera", &CameraEvent::get_camera);
  c.constants({{"LENS_CHANGED", CameraEvent::LENS_CHANGED}});
}

}  // namespace q3d::events
