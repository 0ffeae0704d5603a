/*
 * Adds three acceleration values and a timestamp to the base event as plain public fields that
 * listeners read directly.
 */
#pragma once

#include "nme/events/Event.h"

namespace nme::events {

class AccelerometerEvent : public Event {
  QN_OBJECT(AccelerometerEvent)
 public:
  static constexpr const char* UPDATE = "update";

  explicit AccelerometerEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                              double accelerationX = 0.0, double accelerationY = 0.0, double accelerationZ = 0.0,
                              double timestamp = 0.0);

  double accelerationX;
  double accelerationY;
  double accelerationZ;
  double timestamp;

  // Has to build this class; the inherited version would return a plain Event without the four
  // numbers.
  EventPtr clone() const override;
};

using AccelerometerEventPtr = std::shared_ptr<AccelerometerEvent>;

}  // namespace nme::events
