#pragma once

#include <string>

#include "nme/sensors/Sensor.h"

namespace nme::sensors {

// The device's position; none on this platform, so permission is never asked.
class Geolocation : public Sensor {
  QN_OBJECT(Geolocation)
 public:
  static bool get_isSupported() { return false; }
  static std::string get_permissionStatus() { return "denied"; }
};

}  // namespace nme::sensors
