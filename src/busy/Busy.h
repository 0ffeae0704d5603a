#pragma once

#include <functional>
#include <memory>

#include "rt/Dynamic.h"
#include "sys/thread/Deque.h"

namespace rt {
class ClassInfo;
}
namespace ui::window {
class Window;
}
namespace ui::throbber {
class LoadIndicator;
class ArcThrobber;
}

namespace busy {

// One piece of work on a worker thread behind a modal overlay (a turning
// bar wheel and a progress arc). The worker reports progress and its end
// through one thread-safe queue, which the overlay's "enterFrame" handler
// reads, one message a frame, on the main thread. Work functions touch no
// display object; the callbacks run on the main thread.
//
// One job at a time is the callers' rule (the overlay keeps the user from
// starting another). The completion callback removes the overlay itself
// (clear) once it has done its own work; without one the overlay goes by
// itself.
class Busy {
 public:
  static const rt::ClassInfo& staticClass();

  using Work = std::function<void()>;
  using OnComplete = std::function<void()>;
  using OnError = std::function<void(const rt::Dynamic&)>;

  // Messages {type, status}: "progress" with {r, a}, "complete" with true,
  // "error" with the value the work raised.
  static sys::thread::Deque<rt::Dynamic> __workResult;
  static std::shared_ptr<ui::window::Window> w;
  static std::shared_ptr<ui::throbber::LoadIndicator> li;
  static std::shared_ptr<ui::throbber::ArcThrobber> at;
  static OnComplete __oncomplete;
  static OnError __onerror;

  static void start(Work work, OnComplete onComplete = nullptr, OnError onError = nullptr);
  // Any thread: the arc's start angle and sweep, in degrees; dropped while
  // no overlay is shown.
  static void progressFromThread(double r, double a);
  // Main thread: redraws the arc at once.
  static void progress(double r, double a);
  static void update();
  static void clear();
};

}  // namespace busy
