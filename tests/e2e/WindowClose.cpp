/*
 * Searches the X window tree from the root for the title and sends the window found a close
 * request, all over a connection opened and closed within the one call.
 */
#include "WindowClose.h"

// Xlib's macros (None, Status, Bool ...) stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {
namespace {

// Depth first, with a window tested before its children: a parent wins over a child of the same
// name. 0 means no match in this subtree.
Window findTitled(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  bool match = XFetchName(d, w, &name) && name && title == name;
  if (name) XFree(name);
  if (match) return w;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) found = findTitled(d, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

bool closeAsTheWindowManagerDoes(const std::string& display, const std::string& title) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  Window w = findTitled(d, DefaultRootWindow(d), title);
  if (w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // With format 32 Xlib takes the data as longs, so the atom goes into l[0].
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
  }
  XCloseDisplay(d);
  return w != 0;
}

}  // namespace e2e
