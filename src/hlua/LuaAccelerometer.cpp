/*
 * Holds the program-wide lists of the two sensor wrappers and registers both classes by name with
 * the runtime. LuaManager::initializeTerminate drains the lists, calling removeInterval on what it
 * finds.
 */
#include "hlua/LuaAccelerometer.h"

#include "hlua/LuaGeolocation.h"
#include "rt/Bind.h"

namespace hlua {

// Built on the first call; the reference lets callers change the one shared list.
LuaAccelerometer::List& LuaAccelerometer::accelerometerList() {
  static List list;
  return list;
}

LuaGeolocation::List& LuaGeolocation::geolocationList() {
  static List list;
  return list;
}

QN_REGISTER_CLASS(LuaAccelerometer, "hlua.LuaAccelerometer", nme::sensors::Accelerometer) {
  c.ctor<>();
  c.staticProp("isSupported", &LuaAccelerometer::get_isSupported);
  c.staticProp("accelerometerList", &LuaAccelerometer::accelerometerList);
}

QN_REGISTER_CLASS(LuaGeolocation, "hlua.LuaGeolocation", nme::sensors::Geolocation) {
  c.ctor<>();
  c.staticProp("isSupported", &LuaGeolocation::get_isSupported);
  c.staticProp("permissionStatus", &LuaGeolocation::get_permissionStatus);
  c.staticProp("geolocationList", &LuaGeolocation::geolocationList);
}

}  // namespace hlua
