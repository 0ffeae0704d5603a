/*
 * Stores the update interval and a running flag; stopping leaves the interval as it was.
 */
#include "nme/sensors/Sensor.h"

#include "rt/Error.h"

namespace nme::sensors {

void Sensor::setRequestedUpdateInterval(double interval) {
  // Negating the comparison refuses NaN too.
  if (!(interval >= 0)) throw rt::Error("ArgumentError: the update interval must not be negative");
  interval_ = interval == 0 ? DEFAULT_INTERVAL : interval;
  updating_ = true;
}

void Sensor::removeInterval() { updating_ = false; }

}  // namespace nme::sensors
