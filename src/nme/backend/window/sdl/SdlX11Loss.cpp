/*
 * Tracks one X11 window and sorts out the errors that its disappearance causes. watchX11Window
 * stores the id; a DestroyNotify or the first error naming that id sets the lost flag, which
 * x11WindowLost reports. The two atomics are shared by Xlib's error callback and the ordinary
 * calls. A broken connection goes another way: onIOError words a message and passes it to
 * endAtDisplayLoss.
 */
#include "nme/backend/window/sdl/SdlX11Loss.h"

#include <SDL_syswm.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "nme/backend/window/DisplayLoss.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <sys/socket.h>
#endif

namespace nme::backend {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

std::atomic<unsigned long> watched{0};
std::atomic<bool> lost{false};
XErrorHandler previous = nullptr;

bool aboutAWindow(const XErrorEvent& e) { return e.error_code == BadWindow || e.error_code == BadDrawable; }

// Runs inside Xlib: it makes no request of its own.
int onError(Display* display, XErrorEvent* e) {
  const unsigned long window = watched.load();
  // Before the loss only an error naming the watched id counts. Afterwards any BadWindow or
  // BadDrawable is taken, since related drawables have ids of their own.
  if (window != 0 && aboutAWindow(*e) && (e->resourceid == window || lost.load())) {
    lost = true;
    return 0;
  }
  return previous ? previous(display, e) : 0;
}

// The cut as Xlib itself words it.
int onIOError(Display* display) {
  // Saved first, because the calls below may overwrite errno.
  const int error = errno;
  const std::string name = display && DisplayString(display) ? DisplayString(display) : "";
  // A connection the server closed reads as its end, whatever errno holds.
  char next = 0;
  // Zero bytes from recv mean end of stream; the flags keep it from consuming data or blocking.
  const bool closed =
      error == EPIPE || (display && ::recv(ConnectionNumber(display), &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0);
  std::string message;
  if (closed)
    message = "X connection to " + name + " broken (explicit kill or server shutdown).";
  else
    message = "XIO:  fatal IO error " + std::to_string(error) + " (" + std::strerror(error) + ") on X server \"" +
              name + "\"";
  endAtDisplayLoss(message);
}

}  // namespace

void guardX11DisplayLoss() { XSetIOErrorHandler(onIOError); }

void guardX11WindowLoss() {
  static std::once_flag once;
  // A second installation would store onError as its own predecessor, and it would call itself
  // without end.
  std::call_once(once, [] { previous = XSetErrorHandler(onError); });
}

void watchX11Window(SDL_Window* window) {
  unsigned long id = 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) id = info.info.x11.window;
  // Cleared before the new id is stored, so the new window does not inherit the old loss.
  lost = false;
  watched = id;
}

void noteX11WindowLoss(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT) return;
  const SDL_SysWMmsg* msg = event.syswm.msg;
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = msg->msg.x11.event;
  const unsigned long window = watched.load();
  if (window != 0 && x.type == DestroyNotify && x.xdestroywindow.window == window) lost = true;
}

bool x11WindowLost() { return watched.load() != 0 && lost.load(); }

#else

void guardX11WindowLoss() {}
void watchX11Window(SDL_Window*) {}
void noteX11WindowLoss(const SDL_Event&) {}
bool x11WindowLost() { return false; }
void guardX11DisplayLoss() {}

#endif

}  // namespace nme::backend
