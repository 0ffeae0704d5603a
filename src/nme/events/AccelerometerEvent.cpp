#include "nme/events/AccelerometerEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

AccelerometerEvent::AccelerometerEvent(std::string type, bool bubbles, bool cancelable, double accelerationX,
                                       double accelerationY, double accelerationZ, double timestamp)
    : Event(std::move(type), bubbles, cancelable),
      accelerationX(accelerationX),
      accelerationY(accelerationY),
      accelerationZ(accelerationZ),
      timestamp(timestamp) {}

EventPtr AccelerometerEvent::clone() const { return cloneAs<AccelerometerEvent>(); }

QN_REGISTER_CLASS(AccelerometerEvent, "nme.events.AccelerometerEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<AccelerometerEvent>(
            argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false), argOr<double>(a, 3, 0.0),
            argOr<double>(a, 4, 0.0), argOr<double>(a, 5, 0.0), argOr<double>(a, 6, 0.0));
      },
      7);
  c.field("accelerationX", &AccelerometerEvent::accelerationX);
  c.field("accelerationY", &AccelerometerEvent::accelerationY);
  c.field("accelerationZ", &AccelerometerEvent::accelerationZ);
  c.field("timestamp", &AccelerometerEvent::timestamp);
  detail::constants(c, {{"UPDATE", AccelerometerEvent::UPDATE}});
}

}  // namespace nme::events
