/*
 * Builds, copies and registers an event that carries one position reading as eight numbers. The
 * values are stored as passed, with no range check, and listeners read them straight from the
 * fields. A new field is picked up by clone() without further work, but the constructor and the
 * registration have to name it.
 */
#include "nme/events/GeolocationEvent.h"

#include "rt/Bind.h"

namespace nme::events {

// The eight doubles stand in a row, so a swapped pair still compiles; keep the order latitude,
// longitude, altitude, the two accuracies, speed, heading, timestamp.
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
  c.ctor<std::string, bool, bool, double, double, double, double, double, double, double, double>(
      rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared,
      rt::declared, rt::declared, rt::declared);
  c.field("latitude", &GeolocationEvent::latitude);
  c.field("longitude", &GeolocationEvent::longitude);
  c.field("altitude", &GeolocationEvent::altitude);
  c.field("horizontalAccuracy", &GeolocationEvent::horizontalAccuracy);
  c.field("verticalAccuracy", &GeolocationEvent::verticalAccuracy);
  c.field("speed", &GeolocationEvent::speed);
  c.field("heading", &GeolocationEvent::heading);
  c.field("timestamp", &GeolocationEvent::timestamp);
  c.constants({{"UPDATE", GeolocationEvent::UPDATE}});
}

}  // namespace nme::events
