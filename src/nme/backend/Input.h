#pragma once

#include <string>

namespace nme::backend {

// One input record from a window back end, in the neutral form the stage
// consumes (display::Stage::nmeHandleInput).
//  - x, y: pointer position in stage pixels (mouse kinds).
//  - button: 0 left, 1 middle, 2 right.
//  - wheelDelta: lines scrolled, positive away from the user.
//  - keyCode: the platform's key codes (letters as upper-case ASCII, digits
//    48..57, Enter 13, Escape 27, Backspace 8, Tab 9, Delete 46, arrows
//    37..40, Home 36, End 35, PageUp 33, PageDown 34, F1 112 ...);
//    charCode: the character's code point, 0 for keys without one;
//    keyLocation: 0 standard, 1 left, 2 right, 3 numeric pad.
//  - command: the Control key is reported as Command too (desktop rule).
//  - text: UTF-8 text of a TextInput.
//  - width, height: the new window size of a Resize.
//  - windowLost: a Quit for a window destroyed from outside.
struct InputEvent {
  enum class Type {
    MouseMove,
    MouseDown,
    MouseUp,
    Wheel,
    KeyDown,
    KeyUp,
    TextInput,
    Resize,
    FocusIn,
    FocusOut,
    Activate,
    Deactivate,
    Quit
  };
  Type type;
  double x = 0, y = 0;
  int button = 0;
  int wheelDelta = 0;
  int keyCode = 0;
  int charCode = 0;
  int keyLocation = 0;
  bool shift = false, ctrl = false, alt = false, command = false;
  std::string text{};
  int width = 0, height = 0;
  // Quit: the window is already gone (destroyed from outside), so the
  // close cannot be refused.
  bool windowLost = false;
};

// Modifier keys held with a key, combined with |.
struct KeyModifiers {
  static constexpr int SHIFT = 1;
  static constexpr int CONTROL = 2;
  static constexpr int ALT = 4;
  static constexpr int COMMAND = 8;
};

}  // namespace nme::backend
