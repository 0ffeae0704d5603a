/*
 * Keeps the program-wide touch input mode and exposes it to scripts together with fixed answers
 * about touch support. The setter stores into one atomic that the getter reads; the mode crosses
 * to scripts as an enumeration value matched by index.
 */
#include "nme/ui/Multitouch.h"

#include <atomic>

#include "nme/display/Enums.h"

namespace nme::ui {

namespace {
// Atomic, so a read on one thread can't tear against a write on another.
std::atomic<MultitouchInputMode> inputMode{MultitouchInputMode::TOUCH_POINT};
}

const rt::EnumInfo& MultitouchInputModeInfo() {
  // The names must stay in the order of the C++ enum, since conversion goes by index: GESTURE is
  // 0, NONE 1, TOUCH_POINT 2.
  static const rt::EnumInfo info("nme.ui.MultitouchInputMode", {{"GESTURE"}, {"NONE"}, {"TOUCH_POINT"}});
  return info;
}
// Builds the record at start-up instead of at the first conversion.
[[maybe_unused]] static const rt::EnumInfo& modeInfo = MultitouchInputModeInfo();

MultitouchInputMode Multitouch::get_inputMode() { return inputMode.load(); }

MultitouchInputMode Multitouch::set_inputMode(MultitouchInputMode mode) {
  inputMode.store(mode);
  return mode;
}

const rt::ClassInfo& Multitouch::staticClass() {
  static const rt::ClassInfo& info = []() -> const rt::ClassInfo& {
    // Multitouch has no rt::Object base of its own, so the class is built over rt::Object and
    // holds only static properties.
    return rt::buildClass<rt::Object>("nme.ui.Multitouch", &rt::Object::staticClass(),
                                      +[](rt::ClassBuilder<rt::Object>& c) {
                                        c.staticProp("supportsTouchEvents", &Multitouch::get_supportsTouchEvents);
                                        c.staticProp("supportsGestureEvents", &Multitouch::get_supportsGestureEvents);
                                        c.staticProp("maxTouchPoints", &Multitouch::get_maxTouchPoints);
                                        c.staticProp("inputMode", &Multitouch::get_inputMode, &Multitouch::set_inputMode);
                                      });
  }();
  return info;
}
[[maybe_unused]] static const rt::ClassRegistrar multitouchRegistrar("nme.ui.Multitouch", &Multitouch::staticClass);

}  // namespace nme::ui

nme::ui::MultitouchInputMode rt::Conv<nme::ui::MultitouchInputMode>::from(const rt::Dynamic& d) {
  return static_cast<nme::ui::MultitouchInputMode>(nme::detail::enumIndex(
      d, nme::ui::MultitouchInputModeInfo(), static_cast<int>(nme::ui::MultitouchInputMode::TOUCH_POINT)));
}
