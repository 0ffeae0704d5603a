#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "nme/events/Event.h"
#include "nme/events/Listener.h"
#include "rt/Function.h"

namespace nme::events {

using ListenerList = std::vector<ListenerPtr>;
using ListenerMap = std::unordered_map<std::string, ListenerList>;

namespace internal {
template <class F>
struct ListenerArg : ListenerArg<decltype(&F::operator())> {};
template <class C, class R, class A>
struct ListenerArg<R (C::*)(A) const> {
  using type = std::remove_cvref_t<A>;
};
template <class C, class R, class A>
struct ListenerArg<R (C::*)(A)> {
  using type = std::remove_cvref_t<A>;
};
template <class R, class A>
struct ListenerArg<R (*)(A)> {
  using type = std::remove_cvref_t<A>;
};
}  // namespace internal

// Listeners per event type, ordered by priority (higher first), then by
// insertion. Listeners are function values, so Lua functions and bound
// methods work; C++ callables are wrapped (see the template overload).
//
// Session hooks: every record of onInstanceAddedList() is told of each
// added or replaced listener (onEventAdded / onEventReplaced); the session
// that marked a listener is told of its removal (onEventRemoved) and is
// asked for the event before the listener runs (onBeforeEventDispatch;
// null skips the listener).
//
// A listener that throws does not stop the dispatch: the error goes to
// nmeReportListenerError (by default the main stage's handler). A listener
// that is a function of another thread's script (or of a script that has
// ended) is not called: its session is told once (onListenerRefused), or,
// without one, nmeReportListenerError is.
class EventDispatcher : public rt::Object {
  QN_OBJECT(EventDispatcher)
 public:
  // `target` stands in as the event target for dispatchers used by
  // composition; null means this object.
  explicit EventDispatcher(rt::ObjectPtr target = nullptr);
  ~EventDispatcher() override;

  virtual void addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false,
                                int priority = 0, bool useWeakReference = false);
  virtual void removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false);
  virtual bool dispatchEvent(const EventPtr& event);
  bool hasEventListener(const std::string& type) const;
  virtual bool willTrigger(const std::string& type) const;
  // Without a session: every listener goes (marked ones are reported to
  // their session unless onlyMarked is set). With a session: the listeners
  // marked with it go, each reported to it.
  void removeAllEvents(bool onlyMarked = false, const rt::Dynamic& session = rt::Dynamic());

  // A C++ callable taking Event& or a derived event (by reference); called
  // only for events of that class. Returns the function value, which
  // removes the listener again.
  template <class F>
  requires(!std::is_convertible_v<F, rt::Dynamic>) rt::Dynamic
      addEventListener(const std::string& type, F fn, bool useCapture = false, int priority = 0,
                       bool useWeakReference = false) {
    rt::Dynamic f = makeListener(std::move(fn));
    addEventListener(type, f, useCapture, priority, useWeakReference);
    return f;
  }
  template <class F>
  static rt::Dynamic makeListener(F fn) {
    using E = typename internal::ListenerArg<F>::type;
    return rt::makeFunction(
        [fn = std::move(fn)](rt::DynamicArgs args) -> rt::Dynamic {
          if (args.empty()) return rt::Dynamic();
          if (auto e = args[0].as<E>()) fn(*e);
          return rt::Dynamic();
        },
        1);
  }

  ListenerMap nmeEventMap;

  // Calls this object's listeners for the event's current phase with
  // currentTarget set to this object. The session hook may replace the
  // event; `event` then holds the replacement. Returns false when
  // stopImmediatePropagation was called.
  bool nmeDispatchHere(EventPtr& event);
  // Where the error of a throwing listener goes.
  virtual void nmeReportListenerError(std::exception_ptr error);
  // Whether the main loop dispatches events of this type from this object
  // (input, frames, timers, loads): a listener of another thread's script
  // is refused when it is added, as the loop could not call it. Everything
  // of what only the main thread may use is dispatched there.
  virtual bool nmeDispatchedByMainLoop(const std::string& type) const;
  // The object seen as event target.
  rt::ObjectPtr nmeTarget();
  // Dispatches in the target phase only, on this object (broadcasts).
  bool nmeDispatchLocal(const EventPtr& event);

  // The session records told about listener changes (thread-safe).
  static void addInstance(const rt::Dynamic& session);
  static void removeInstance(const rt::Dynamic& session);
  static std::vector<rt::Dynamic> onInstanceAddedList();

  // The handler of listener errors that no display object claims (the
  // main stage installs one). Null prints the error as a trace.
  using ErrorHandler = std::function<void(std::exception_ptr)>;
  static void setDefaultErrorHandler(ErrorHandler handler);
  static void reportError(std::exception_ptr error);

 protected:
  // Prepares an event for dispatch from this object (clones a used one).
  EventPtr prepare(const EventPtr& event);

 private:
  void removeAt(ListenerList& list, std::size_t i);
  // Says once per listener that it was not run here, and why.
  void nmeRefuseListener(const ListenerPtr& l, const std::string& type, const char* why);
  std::weak_ptr<rt::Object> targetOverride_;
  bool hasTargetOverride_ = false;
};

using EventDispatcherPtr = std::shared_ptr<EventDispatcher>;

// Calls a hook of a session record by name; nothing when it has none.
rt::Dynamic callSessionHook(const rt::Dynamic& session, const char* hook, const rt::Dynamic& a, const rt::Dynamic& b);

}  // namespace nme::events
