#pragma once

#include "rt/Bind.h"
#include "rt/Enum.h"

namespace nme::ui {

// How touches reach the program: as gestures, as touch points, or not.
enum class MultitouchInputMode { GESTURE, NONE, TOUCH_POINT };
const rt::EnumInfo& MultitouchInputModeInfo();

// What the device offers for touch input. This desktop target has no touch
// screen: it supports neither touch nor gesture events and reports no
// touch points; the input mode a program chooses is kept all the same.
class Multitouch {
 public:
  static const rt::ClassInfo& staticClass();

  static bool get_supportsTouchEvents() { return false; }
  static bool get_supportsGestureEvents() { return false; }
  static int get_maxTouchPoints() { return 0; }
  static MultitouchInputMode get_inputMode();
  static MultitouchInputMode set_inputMode(MultitouchInputMode mode);
};

}  // namespace nme::ui

template <>
struct rt::Conv<nme::ui::MultitouchInputMode> {
  static nme::ui::MultitouchInputMode from(const rt::Dynamic& d);
  static rt::Dynamic to(nme::ui::MultitouchInputMode v) {
    return nme::ui::MultitouchInputModeInfo().createByIndex(static_cast<int>(v));
  }
};
