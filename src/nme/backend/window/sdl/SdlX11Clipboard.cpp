/*
 * Fetches the CLIPBOARD selection over a private Xlib connection, with an unmapped input-only
 * window as the requestor. The constructor connects only when SDL runs its x11 driver; otherwise
 * the display stays null, and the other methods take that as "no clipboard". A read clears
 * leftovers, asks the owner to write its text into a property of that window, waits for the
 * notification and takes the property. If the answer is of type INCR, it goes on taking pieces
 * until an empty one. Builds of SDL without X11 get stubs that report nothing.
 */
#include "nme/backend/window/sdl/SdlX11Clipboard.h"

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <functional>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#endif

namespace nme::backend {

#if defined(SDL_VIDEO_DRIVER_X11)

struct X11ClipboardReader::Impl {
  Display* display = nullptr;
  Window window = 0;
  Atom clipboard = 0, utf8 = 0, property = 0, incr = 0;

  // The next event that `wanted` takes, within `seconds`; false when none came.
  bool waitFor(double seconds, const std::function<bool(const XEvent&)>& wanted, XEvent& out) {
    using Clock = std::chrono::steady_clock;
    // Fixed once for the whole call, so a stream of unrelated events cannot stretch the wait.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
      // The queue is drained before poll: events Xlib has already read from the socket no longer
      // make it readable, and poll would sleep past them. Events that `wanted` turns down are
      // dropped for good.
      while (XPending(display) > 0) {
        XNextEvent(display, &out);
        if (wanted(out)) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      // The result of poll needs no check: data, a timeout and a signal all lead back to the queue
      // and the deadline.
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left));
    }
  }

  // The property's value, deleted as it is read; false when there is none.
  bool take(Atom& type, std::string& value) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 4-byte units, so a single call covers the whole property. The True deletes
    // it, and that deletion is what an INCR owner waits for before it writes the next piece.
    if (XGetWindowProperty(display, window, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success)
      return false;
    if (data) {
      value.assign(reinterpret_cast<const char*>(data), items * static_cast<unsigned long>(format / 8));
      XFree(data);
    } else {
      value.clear();
    }
    // An existing but empty property still counts as taken; read() needs that to see the end of an
    // INCR transfer.
    return type != None;
  }
};

X11ClipboardReader::X11ClipboardReader() : impl_(std::make_unique<Impl>()) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  impl_->display = d;
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;  // the pieces of a large text
  impl_->window = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                CWEventMask, &attributes);
  impl_->clipboard = XInternAtom(d, "CLIPBOARD", False);
  impl_->utf8 = XInternAtom(d, "UTF8_STRING", False);
  impl_->property = XInternAtom(d, "QN_CLIPBOARD", False);
  impl_->incr = XInternAtom(d, "INCR", False);
  XFlush(d);
}

X11ClipboardReader::~X11ClipboardReader() {
  if (!impl_->display) return;
  XDestroyWindow(impl_->display, impl_->window);
  XCloseDisplay(impl_->display);
}

bool X11ClipboardReader::available() const { return impl_->display != nullptr; }

unsigned long X11ClipboardReader::owner() const {
  return impl_->display ? XGetSelectionOwner(impl_->display, impl_->clipboard) : 0;
}

unsigned long X11ClipboardReader::ownerAfterSdl(SDL_Window* window) const {
  SDL_SysWMinfo info;
  // SDL compares this version with its own, so it must be filled in before SDL_GetWindowWMInfo.
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    XSync(info.info.x11.display, False);
  // The two connections have no common order at the server. The XSync on SDL's one returns only
  // after its earlier requests were handled, so the query here sees their effect.
  return owner();
}

std::optional<std::string> X11ClipboardReader::read(double timeoutSeconds) {
  Impl& x = *impl_;
  if (!x.display) return std::nullopt;
  // What a read that gave up left behind is not this one's answer.
  XDeleteProperty(x.display, x.window, x.property);
  // Waits until the server has handled the deletion, so that late answers and its own notification
  // are in the queue for the loop below to discard.
  XSync(x.display, False);
  while (XPending(x.display) > 0) {
    XEvent skipped;
    XNextEvent(x.display, &skipped);
  }
  XConvertSelection(x.display, x.clipboard, x.utf8, x.property, x.window, CurrentTime);
  XFlush(x.display);
  XEvent e;
  bool answered = x.waitFor(
      timeoutSeconds,
      [&](const XEvent& ev) { return ev.type == SelectionNotify && ev.xselection.requestor == x.window; }, e);
  // A property of None is the refusal: nobody owns the selection, or the owner cannot give
  // UTF8_STRING.
  if (!answered || e.xselection.property == None) return std::nullopt;
  Atom type = None;
  std::string value;
  if (!x.take(type, value)) return std::nullopt;
  if (type == x.incr) {
    // Deleting the property asked for the first piece; an empty one ends.
    std::string text;
    // Each piece gets the full timeout anew, so a long transfer may take far longer in all as long
    // as it keeps moving.
    for (;;) {
      bool piece = x.waitFor(
          timeoutSeconds,
          [&](const XEvent& ev) {
            // Taking a piece raises a PropertyNotify too, with the state PropertyDelete; without
            // the state test it would pass for the next piece.
            return ev.type == PropertyNotify && ev.xproperty.window == x.window && ev.xproperty.atom == x.property &&
                   ev.xproperty.state == PropertyNewValue;
          },
          e);
      if (!piece || !x.take(type, value)) return std::nullopt;
      if (value.empty()) return text;
      text += value;
    }
  }
  if (type != x.utf8 && type != XA_STRING) return std::nullopt;
  return value;
}

#else

// Empty but complete, as std::make_unique and the destructor of unique_ptr require.
struct X11ClipboardReader::Impl {};
X11ClipboardReader::X11ClipboardReader() : impl_(std::make_unique<Impl>()) {}
X11ClipboardReader::~X11ClipboardReader() = default;
bool X11ClipboardReader::available() const { return false; }
unsigned long X11ClipboardReader::owner() const { return 0; }
unsigned long X11ClipboardReader::ownerAfterSdl(SDL_Window*) const { return 0; }
std::optional<std::string> X11ClipboardReader::read(double) { return std::nullopt; }

#endif

}  // namespace nme::backend
