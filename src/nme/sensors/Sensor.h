#pragma once

#include "nme/events/EventDispatcher.h"

namespace nme::sensors {

// What the device sensors share: an update interval, started and stopped.
// This platform has no sensor hardware, so no samples come; the interval
// is still kept, as a script sets it.
class Sensor : public events::EventDispatcher {
 public:
  // A negative interval raises an argument error; 0 is the default interval.
  virtual void setRequestedUpdateInterval(double interval);
  virtual void removeInterval();
  bool nmeIsUpdating() const { return updating_; }
  double nmeInterval() const { return interval_; }

  static constexpr double DEFAULT_INTERVAL = 100;

 private:
  bool updating_ = false;
  double interval_ = 0;
};

}  // namespace nme::sensors
