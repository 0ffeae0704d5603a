/*
 * Recognises the X11 Linefeed key in the raw system events SDL hands on; without X11 it answers
 * false.
 */
#include "nme/backend/window/sdl/SdlX11Keys.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/keysym.h>
#endif

namespace nme::backend {

bool isLinefeedKey(const SDL_Event& event, bool& down) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT) return false;
  const SDL_SysWMmsg* msg = event.syswm.msg;
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
  // Copied because XLookupKeysym takes a non-const event.
  XEvent x = msg->msg.x11.event;
  if (x.type != KeyPress && x.type != KeyRelease) return false;
  // Index 0 ignores Shift and other modifiers.
  if (XLookupKeysym(&x.xkey, 0) != XK_Linefeed) return false;
  down = x.type == KeyPress;
  return true;
#else
  (void)event;
  (void)down;
  return false;
#endif
}

}  // namespace nme::backend
