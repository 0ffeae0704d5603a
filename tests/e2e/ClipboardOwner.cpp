/*
 * Answers X11 clipboard requests on a background thread with its own display connection. The
 * constructor starts serve() and waits for ready_, which is set after the ownership check; the
 * destructor sets stop_ and joins. The threads share atomic flags and a counter, while text and
 * delay stay unchanged.
 */
#include "ClipboardOwner.h"

#include <chrono>

// Xlib's macros (None, Status, Bool ...) stay in this file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace e2e {

// thread_ is declared last in the class, so every member serve() reads is built before it starts.
ClipboardOwner::ClipboardOwner(const std::string& display, std::string text, int delayMs)
    : display_(display), text_(std::move(text)), delayMs_(delayMs), thread_([this] { serve(); }) {
  // The owner says it is ready even when it found no display, so that
  // this never waits for ever; the bound is for a thread that never ran.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

ClipboardOwner::~ClipboardOwner() {
  stop_ = true;
  thread_.join();
}

void ClipboardOwner::serve() {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) {
    ready_ = true;
    return;
  }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False),
       targets = XInternAtom(d, "TARGETS", False);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  // XSetSelectionOwner reports no outcome, so ownership is read back from the server.
  owns_ = XGetSelectionOwner(d, clipboard) == w;
  ready_ = true;
  while (!stop_) {
    if (XPending(d) == 0) {
      // The 50 ms limit lets the loop notice stop_ when no event arrives.
      pollfd fd{ConnectionNumber(d), POLLIN, 0};
      ::poll(&fd, 1, 50);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionClear) owns_ = false;
    if (e.type != SelectionRequest) continue;
    const XSelectionRequestEvent& r = e.xselectionrequest;
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.requestor = r.requestor;
    answer.selection = r.selection;
    answer.target = r.target;
    answer.time = r.time;
    // Older clients may name no property; the target atom then serves as one.
    answer.property = r.property != None ? r.property : r.target;
    if (r.target == targets) {
      Atom offered[] = {targets, utf8};
      XChangeProperty(d, r.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered), 2);
    } else if (r.target == utf8) {
      // Requests queued behind this one wait too: with 300 ms, two text requests take about 600
      // ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
      XChangeProperty(d, r.requestor, answer.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
      ++served_;
    } else {
      // A property of None tells the requestor that the conversion was refused.
      answer.property = None;
    }
    XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
    XFlush(d);
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
}

}  // namespace e2e
