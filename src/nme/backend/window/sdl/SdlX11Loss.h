#pragma once

#include <SDL.h>

namespace nme::backend {

// A window destroyed from outside the program (a killed or crashed window
// manager, "xdotool windowclose") is a close that cannot be refused, not a
// fatal error. Xlib's default error handler ends the process on the first
// request about the gone window; the handler installed here takes those
// errors once the window is gone, and passes every other error on to the
// handler it replaced. Kept apart: the X headers' macros clash with ordinary
// names.
//
// Installed once, before SDL opens its display: SDL's own handler then
// chains to this one, and SDL puts this one back when it closes the display.
void guardX11WindowLoss();
// The window whose loss is watched for (null: none).
void watchX11Window(SDL_Window* window);
// Notes the loss when an event of the window system says that the watched
// window was destroyed.
void noteX11WindowLoss(const SDL_Event& event);
// Whether the watched window is gone.
bool x11WindowLost();

// The display connection cut (the program's client killed, as "xkill" and
// "xdotool windowkill" do, or the server gone) ends the program through
// endAtDisplayLoss (DisplayLoss.h), its savers first, with Xlib's own
// words for the cut. Installed each time SDL has opened its display, over
// the handler SDL set then.
void guardX11DisplayLoss();

}  // namespace nme::backend
