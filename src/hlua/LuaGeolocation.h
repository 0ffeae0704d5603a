/*
 * Declares the geolocation wrapper, built on ListedSensor like the accelerometer's, with a
 * separate list behind listOf.
 */
#pragma once

#include "hlua/Listed.h"
#include "nme/sensors/Geolocation.h"

namespace hlua {

class LuaGeolocation final : public ListedSensor<LuaGeolocation, nme::sensors::Geolocation> {
  QN_OBJECT(LuaGeolocation)
 public:
  static List& geolocationList();
  static List& listOf() { return geolocationList(); }
};

}  // namespace hlua
