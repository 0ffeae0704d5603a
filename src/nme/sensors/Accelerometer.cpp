/*
 * Registers both sensor classes by name through one template, since they offer the same
 * constructor, support flag and interval methods; Geolocation adds its permission status.
 */
#include "nme/sensors/Accelerometer.h"

#include "nme/sensors/Geolocation.h"
#include "rt/Bind.h"

namespace nme::sensors {

template <class S>
void describeSensor(rt::ClassBuilder<S>& c) {
  // The template keyword is needed because the type of c depends on S.
  c.template ctor<>();
  c.staticProp("isSupported", &S::get_isSupported);
  c.method("setRequestedUpdateInterval", &S::setRequestedUpdateInterval);
  c.method("removeInterval", &S::removeInterval);
}

QN_REGISTER_CLASS(Accelerometer, "nme.sensors.Accelerometer", events::EventDispatcher) { describeSensor(c); }

QN_REGISTER_CLASS(Geolocation, "nme.sensors.Geolocation", events::EventDispatcher) {
  describeSensor(c);
  c.staticProp("permissionStatus", &Geolocation::get_permissionStatus);
}

}  // namespace nme::sensors
