#include "nme/events/GeolocationEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

GeolocationEvent::GeolocationEvent(std::string type, bool bubbles, bool cancelable, double latitude, double longitude,
                                   double altitude, double horizontalAccuracy, double verticalAccuracy, double speed,
                                   double heading, double timestamp)
    : Event(std::move(type), bubbles, cancelable),
      latitude(latitude),
      longitude(longitude),
      altitude(altitude),
      horizontalAccuracy(horizontalAccuracy),
      verticalAccuracy(verticalAccuracy),
      speed(speed),
      heading(heading),
      timestamp(timestamp) {}

EventPtr GeolocationEvent::clone() const { return cloneAs<GeolocationEvent>(); }

QN_REGISTER_CLASS(GeolocationEvent, "nme.events.GeolocationEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<GeolocationEvent>(
            argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false), argOr<double>(a, 3, 0.0),
            argOr<double>(a, 4, 0.0), argOr<double>(a, 5, 0.0), argOr<double>(a, 6, 0.0), argOr<double>(a, 7, 0.0),
            argOr<double>(a, 8, 0.0), argOr<double>(a, 9, 0.0), argOr<double>(a, 10, 0.0));
      },
      11);
  c.field("latitude", &GeolocationEvent::latitude);
  c.field("longitude", &GeolocationEvent::longitude);
  c.field("altitude", &GeolocationEvent::altitude);
  c.field("horizontalAccuracy", &GeolocationEvent::horizontalAccuracy);
  c.field("verticalAccuracy", &GeolocationEvent::verticalAccuracy);
  c.field("speed", &GeolocationEvent::speed);
  c.field("heading", &GeolocationEvent::heading);
  c.field("timestamp", &GeolocationEvent::timestamp);
  detail::constants(c, {{"UPDATE", GeolocationEvent::UPDATE}});
}

}  // namespace nme::events
