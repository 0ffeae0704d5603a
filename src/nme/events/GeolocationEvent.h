#pragma once

#include "nme/events/Event.h"

namespace nme::events {

class GeolocationEvent : public Event {
  QN_OBJECT(GeolocationEvent)
 public:
  static constexpr const char* UPDATE = "update";

  explicit GeolocationEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                            double latitude = 0.0, double longitude = 0.0, double altitude = 0.0,
                            double horizontalAccuracy = 0.0, double verticalAccuracy = 0.0, double speed = 0.0,
                            double heading = 0.0, double timestamp = 0.0);

  double latitude;
  double longitude;
  double altitude;
  double horizontalAccuracy;
  double verticalAccuracy;
  double speed;
  double heading;
  double timestamp;

  EventPtr clone() const override;
};

using GeolocationEventPtr = std::shared_ptr<GeolocationEvent>;

}  // namespace nme::events
