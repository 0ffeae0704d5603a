#pragma once

namespace rt {
class ClassInfo;
}

namespace nme::sensors {

// The device's battery; this platform reports none.
class Battery {
 public:
  static const rt::ClassInfo& staticClass();
  static bool get_isSupported() { return false; }
};

}  // namespace nme::sensors
