#pragma once

#include <SDL.h>

namespace nme::backend {

// Whether a window-system event of SDL's is the press (down) or release of
// the X11 Linefeed key, which SDL itself does not report. Kept apart: the
// X headers' macros clash with ordinary names.
bool isLinefeedKey(const SDL_Event& event, bool& down);

}  // namespace nme::backend
