/*
 * Implements an event that carries three acceleration values and a timestamp, set on construction
 * and exposed to scripts as fields.
 */
#include "nme/events/AccelerometerEvent.h"

#include "rt/Bind.h"

namespace nme::events {

// In each initialiser the outer name is the member and the inner one the parameter that hides it.
AccelerometerEvent::AccelerometerEvent(std::string type, bool bubbles, bool cancelable, double accelerationX,
                                       double accelerationY, double accelerationZ, double timestamp)
    : Event(std::move(type), bubbles, cancelable),
      accelerationX(accelerationX),
      accelerationY(accelerationY),
      accelerationZ(accelerationZ),
      timestamp(timestamp) {}

// Names the concrete class so that the copy is an AccelerometerEvent, though it is returned as an
// EventPtr.
EventPtr AccelerometerEvent::clone() const { return cloneAs<AccelerometerEvent>(); }

QN_REGISTER_CLASS(AccelerometerEvent, "nme.events.AccelerometerEvent", Event) {
  // The types and the markers below both follow the constructor's seven parameters in order, so a
  // new parameter needs an entry in each list.
  c.ctor<std::string, bool, bool, double, double, double, double>(
      rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared);
  c.field("accelerationX", &AccelerometerEvent::accelerationX);
  c.field("accelerationY", &AccelerometerEvent::accelerationY);
  c.field("accelerationZ", &AccelerometerEvent::accelerationZ);
  c.field("timestamp", &AccelerometerEvent::timestamp);
  c.constants({{"UPDATE", AccelerometerEvent::UPDATE}});
}

}  // namespace nme::events
