#include "nme/sensors/Battery.h"

#include "rt/Bind.h"

namespace nme::sensors {

QN_REGISTER_CLASS(Battery, "nme.sensors.Battery", rt::Object) { c.staticProp("isSupported", &Battery::get_isSupported); }

}  // namespace nme::sensors
