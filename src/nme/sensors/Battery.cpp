#include "nme/sensors/Battery.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "rt/Bind.h"

namespace nme::sensors {

namespace {

std::mutex rootMutex;
std::string rootOverride;

std::string powerSupplyRoot() {
  std::lock_guard<std::mutex> lock(rootMutex);
  return rootOverride.empty() ? Battery::DEFAULT_POWER_SUPPLY_ROOT : rootOverride;
}

// The first line of a sysfs attribute, or nothing when it cannot be read.
std::optional<std::string> attribute(const std::filesystem::path& supply, const char* name) {
  std::ifstream in(supply / name);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

// The capacities (percent) of the batteries that power the system.
std::vector<double> capacities() {
  std::vector<double> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(powerSupplyRoot(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& supply = it->path();
    if (attribute(supply, "type") != "Battery") continue;
    // A supply without a scope is the system's; "Device" ones power peripherals.
    if (auto scope = attribute(supply, "scope"); scope && *scope != "System") continue;
    auto capacity = attribute(supply, "capacity");
    if (!capacity) continue;
    try {
      std::size_t used = 0;
      double percent = std::stod(*capacity, &used);
      if (used > 0) out.push_back(std::clamp(percent, 0.0, 100.0));
    } catch (const std::exception&) {
      // Not a number: the supply does not say its charge.
    }
  }
  return out;
}

}  // namespace

bool Battery::get_isSupported() { return !capacities().empty(); }

double Battery::get_level() {
  std::vector<double> c = capacities();
  if (c.empty()) return NO_BATTERY_LEVEL;
  double sum = 0;
  for (double percent : c) sum += percent;
  return sum / static_cast<double>(c.size()) / 100.0;
}

void Battery::setPowerSupplyRoot(const std::string& root) {
  std::lock_guard<std::mutex> lock(rootMutex);
  rootOverride = root;
}

QN_REGISTER_CLASS(Battery, "nme.sensors.Battery", rt::Object) {
  c.staticProp("isSupported", &Battery::get_isSupported);
  c.staticProp("level", &Battery::get_level);
}

}  // namespace nme::sensors
