#pragma once

#include <SDL.h>

#include <vector>

#include "nme/backend/Input.h"

namespace nme::backend {

// Turns SDL events into the platform's input records. The headless back end
// feeds its injected events through the same mapper, so tests exercise the
// mapping the real window uses.
//
// The mapper remembers the modifier state of the last key event and the
// last pointer position: SDL's mouse and wheel events carry neither.
class SdlEventMapper {
 public:
  // Lines a notch of the wheel turns: a wheel event's delta counts lines.
  static constexpr int WHEEL_LINES_PER_NOTCH = 3;

  // Appends zero or more records for one SDL event.
  void map(const SDL_Event& event, std::vector<InputEvent>& out);

  // The platform's key code for an SDL key (0 when it has none).
  static int keyCode(SDL_Keycode key);
  // An SDL key with that platform code (the left one of a pair, the numeric
  // pad's Enter for NUMPAD_ENTER); SDLK_UNKNOWN when none has it.
  static SDL_Keycode sdlKey(int keyCode);
  // 0 standard, 1 left, 2 right, 3 numeric pad.
  static int keyLocation(SDL_Keycode key);
  // The character a key types with these modifiers (US layout), 0 for none.
  static int charCode(SDL_Keycode key, Uint16 mod);

 private:
  void setModifiers(InputEvent& e) const;

  Uint16 mod_ = KMOD_NONE;
  // A window's close was just mapped: the SDL_QUIT that SDL sends after it
  // for the last window is the same request, not a second one.
  bool closeMapped_ = false;
  double mouseX_ = 0, mouseY_ = 0;
};

}  // namespace nme::backend
