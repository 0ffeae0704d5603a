/*
 * Declares the accelerometer wrapper, which hands ListedSensor its own type and reaches its shared
 * list through listOf.
 */
#pragma once

#include "hlua/Listed.h"
#include "nme/sensors/Accelerometer.h"

namespace hlua {

class LuaAccelerometer final : public ListedSensor<LuaAccelerometer, nme::sensors::Accelerometer> {
  QN_OBJECT(LuaAccelerometer)
 public:
  static List& accelerometerList();
  static List& listOf() { return accelerometerList(); }
};

}  // namespace hlua
