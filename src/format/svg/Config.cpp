/*
 * Holds the shared settings and lets them be changed by name from text. Two lookups map a name to
 * a member of one type or the other; updateConfig writes through the pointer they return, while
 * the two stricter setters use them only to check the name and then store through reflection.
 */
#include "format/svg/Config.h"

#include <cmath>

#include "nme/system/Capabilities.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/NumberText.h"
#include "rt/Reflect.h"

namespace format::svg {

std::shared_ptr<Config> Config::_instance;

// Rounds to the nearest whole number, so 95.5 becomes 96.
Config::Config() : screenDPI(static_cast<int>(std::floor(nme::system::Capabilities::get_screenDPI() + 0.5))) {}

std::shared_ptr<Config> Config::getInstance() {
  if (!_instance) _instance = std::make_shared<Config>();
  return _instance;
}

// The pointer leads into this object and is null for a name that is not numeric, which callers use
// as the type test.
int* Config::intMember(const std::string& name) {
  if (name == "screenDPI") return &screenDPI;
  if (name == "mediumFontSize") return &mediumFontSize;
  return nullptr;
}

std::string* Config::stringMember(const std::string& name) {
  if (name == "defaultFont") return &defaultFont;
  if (name == "defaultFontColor") return &defaultFontColor;
  return nullptr;
}

void Config::updateConfig(const std::string& name, const std::string& value) {
  if (int* member = intMember(name)) {
    // Text without an integer leaves the old value in place.
    if (std::optional<int32_t> v = rt::NumberText::parseInt(value)) *member = *v;
  } else if (std::string* member = stringMember(name)) {
    *member = value;
  }
}

void Config::updateIntParam(const std::string& name, const std::string& value) {
  // The name is checked before the value is parsed, so a wrong name throws even when the number is
  // unreadable, while a known name with an unreadable number changes nothing.
  if (!intMember(name) && !stringMember(name)) throw rt::Error("Invalid field:" + name);
  if (std::optional<int32_t> v = rt::NumberText::parseInt(value)) rt::Reflect::setField(self(), name, rt::Dynamic(*v));
}

void Config::updateStringParam(const std::string& name, const std::string& value) {
  if (!intMember(name) && !stringMember(name)) throw rt::Error("Invalid field:" + name);
  rt::Reflect::setField(self(), name, rt::Dynamic(value));
}

QN_REGISTER_CLASS(Config, "format.svg.Config", rt::Object) {
  c.ctor<>();
  c.field("defaultFont", &Config::defaultFont);
  c.field("defaultFontColor", &Config::defaultFontColor);
  c.field("screenDPI", &Config::screenDPI);
  c.field("mediumFontSize", &Config::mediumFontSize);
  c.staticField("_instance", &Config::_instance);
  c.staticMethod("getInstance", &Config::getInstance);
  c.method("updateConfig", &Config::updateConfig);
  c.method("updateIntParam", &Config::updateIntParam);
  c.method("updateStringParam", &Config::updateStringParam);
}

}  // namespace format::svg
