#pragma once

#include "nme/sensors/Sensor.h"

namespace nme::sensors {

// The device's accelerometer; none on this platform.
class Accelerometer : public Sensor {
  QN_OBJECT(Accelerometer)
 public:
  static bool get_isSupported() { return false; }
};

}  // namespace nme::sensors
