#pragma once

#include <string>

namespace rt {
class ClassInfo;
}

namespace nme::sensors {

// The machine's battery, as the kernel's power-supply class shows it: every
// supply of type "Battery" that powers the system (not a device's own, such
// as a wireless mouse's) and reports its capacity. A machine with none has
// isSupported false and level NO_BATTERY_LEVEL.
class Battery {
 public:
  static constexpr const char* DEFAULT_POWER_SUPPLY_ROOT = "/sys/class/power_supply";
  // Full: a machine without a battery runs on mains power.
  static constexpr double NO_BATTERY_LEVEL = 1.0;

  static const rt::ClassInfo& staticClass();
  static bool get_isSupported();
  // The charge from 0 to 1, the mean of the system's batteries.
  static double get_level();

  // The folder read in place of DEFAULT_POWER_SUPPLY_ROOT; empty: the default.
  static void setPowerSupplyRoot(const std::string& root);
};

}  // namespace nme::sensors
