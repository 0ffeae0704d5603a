/*
 * Keeps the listeners of an object and runs them when an event is dispatched. addEventListener()
 * files a Listener record under its type in priority order; dispatchEvent() prepares the event,
 * copies the list and calls the records that are not removed, fit the phase and may run on this
 * thread. The listener map is used within rt::TurnUse, while the session list and the default
 * error handler are process-wide and have a mutex each. Sessions hear of changes through named
 * hooks. Errors thrown by listeners go to nmeReportListenerError(), which by default passes them
 * to reportError().
 */
#include "nme/events/EventDispatcher.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Turn.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace nme::events {

namespace {

std::mutex& instancesMutex() {
  static std::mutex m;
  return m;
}
std::vector<rt::Dynamic>& instances() {
  static std::vector<rt::Dynamic> v;
  return v;
}
std::mutex& handlerMutex() {
  static std::mutex m;
  return m;
}
EventDispatcher::ErrorHandler& defaultHandler() {
  static EventDispatcher::ErrorHandler h;
  return h;
}

// Null when no shared_ptr owns the object, which includes calls made from its constructor or
// destructor.
rt::Dynamic asValue(rt::Object* o) {
  if (!o) return rt::Dynamic();
  auto p = o->weak_from_this().lock();
  return p ? rt::Dynamic::fromObject(std::move(p)) : rt::Dynamic();
}

}  // namespace

// ---- Listener

Listener::Listener(const rt::Dynamic& listener, bool useCapture, int priority, bool useWeakReference)
    : useCapture(useCapture), priority(priority), useWeakReference(useWeakReference) {
  rt::Function* f = listener.asFunction();
  // Only a bound method can be held weakly; a plain function is kept strongly even with
  // useWeakReference set. weakMethod_ then stays empty, and the other methods use that to tell the
  // two cases apart.
  if (useWeakReference && f && f->method() && f->receiver()) {
    weakReceiver_ = f->receiver();
    weakMethod_ = f->method();
  } else {
    strong_ = listener;
  }
}

rt::Dynamic Listener::get_listener() const {
  if (!weakMethod_) return strong_;
  auto receiver = weakReceiver_.lock();
  // The receiver has died: null tells nmeDispatchHere() to drop the record.
  if (!receiver) return rt::Dynamic();
  return rt::Dynamic::fromObject(std::make_shared<rt::Function>(std::move(receiver), weakMethod_));
}

bool Listener::isGone() const { return weakMethod_ && weakReceiver_.expired(); }

bool Listener::is(const rt::Dynamic& listener, bool capture) const {
  if (capture != useCapture) return false;
  if (!weakMethod_) return strong_ == listener;
  // get_listener() makes a new function object each time, so a weak record is matched by method
  // and receiver. Once the receiver is gone nothing matches.
  rt::Function* f = listener.asFunction();
  if (!f || f->method() != weakMethod_) return false;
  auto receiver = weakReceiver_.lock();
  return receiver && receiver == f->receiver();
}

QN_REGISTER_CLASS(Listener, "nme.events.Listener", rt::Object) {
  c.prop("listener", &Listener::get_listener);
  c.field("useCapture", &Listener::useCapture);
  c.field("priority", &Listener::priority);
  c.field("useWeakReference", &Listener::useWeakReference);
  c.field("marked", &Listener::marked);
}

// ---- session hooks

rt::Dynamic callSessionHook(const rt::Dynamic& session, const char* hook, const rt::Dynamic& a, const rt::Dynamic& b) {
  if (session.isNull()) return rt::Dynamic();
  rt::Dynamic fn = rt::Reflect::field(session, hook);
  // A missing hook counts as no answer and gives null. For onBeforeEventDispatch that null makes
  // the dispatcher skip the listener.
  if (!fn.isFunction()) return rt::Dynamic();
  return fn(a, b);
}

void EventDispatcher::addInstance(const rt::Dynamic& session) {
  std::lock_guard<std::mutex> lock(instancesMutex());
  // Duplicates are kept: a session added twice is told twice and takes two removeInstance() calls
  // to go.
  instances().push_back(session);
}

void EventDispatcher::removeInstance(const rt::Dynamic& session) {
  std::lock_guard<std::mutex> lock(instancesMutex());
  auto& v = instances();
  auto it = std::find_if(v.begin(), v.end(), [&](const rt::Dynamic& d) { return d.same(session); });
  if (it != v.end()) v.erase(it);
}

std::vector<rt::Dynamic> EventDispatcher::onInstanceAddedList() {
  std::lock_guard<std::mutex> lock(instancesMutex());
  return instances();
}

void EventDispatcher::setDefaultErrorHandler(ErrorHandler handler) {
  std::lock_guard<std::mutex> lock(handlerMutex());
  defaultHandler() = std::move(handler);
}

void EventDispatcher::reportError(std::exception_ptr error) {
  ErrorHandler h;
  {
    std::lock_guard<std::mutex> lock(handlerMutex());
    // Copied out so that the handler runs unlocked; std::mutex is not recursive, and a handler
    // that calls setDefaultErrorHandler() would otherwise lock it twice.
    h = defaultHandler();
  }
  if (h) {
    try {
      h(error);
      return;
    } catch (...) {
      // A handler that throws is not asked again; its own error is the one traced below.
      error = std::current_exception();
    }
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    QN_TRACE(std::string("Uncaught exception: ") + e.what());
  } catch (...) {
    QN_TRACE("Uncaught exception");
  }
}

// ---- EventDispatcher

EventDispatcher::EventDispatcher(rt::ObjectPtr target)
    : targetOverride_(target), hasTargetOverride_(target != nullptr) {}

EventDispatcher::~EventDispatcher() = default;

rt::ObjectPtr EventDispatcher::nmeTarget() {
  if (hasTargetOverride_) {
    // The override is held weakly, so a target may own this dispatcher without an ownership cycle.
    // Once it has expired, this object is the target again.
    if (auto t = targetOverride_.lock()) return t;
  }
  return weak_from_this().lock();
}

void EventDispatcher::addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture,
                                       int priority, bool useWeakReference) {
  if (!listener.isFunction()) throw rt::Error("Listener must be a function");
  if (nmeDispatchedByMainLoop(type))
    rt::refuseOffMainCallback(listener, "the \"" + type + "\" listeners of " + classInfo().name());
  auto record = std::make_shared<Listener>(listener, useCapture, priority, useWeakReference);
  bool replaced = false;
  {
    // The lists are changed and read in the turn: scripts of
    // another thread may add and remove while this one dispatches.
    rt::TurnUse turn;
    ListenerList& list = nmeEventMap[type];
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i]->is(listener, useCapture)) {
        // A running dispatch may still hold the old record in its snapshot; the flag makes it skip
        // that one. The new record is not in the snapshot, so it waits for the next dispatch.
        list[i]->nmeRemoved = true;
        if (list[i]->priority == priority) {
          list[i] = record;
        } else {
          // A changed priority moves the record. With A at 10, B at 5 and C at 0, adding A again
          // at 5 removes it first and then inserts it before C, giving B, A, C.
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          auto pos = std::find_if(list.begin(), list.end(), [&](const ListenerPtr& l) { return l->priority < priority; });
          list.insert(pos, record);
        }
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      // The new record goes before the first lower priority, so equals keep their order of adding:
      // 5 put into 10, 5, 0 lands between 5 and 0. If none is lower, it goes to the end.
      auto pos = std::find_if(list.begin(), list.end(), [&](const ListenerPtr& l) { return l->priority < priority; });
      list.insert(pos, record);
    }
  }
  std::vector<rt::Dynamic> sessions = onInstanceAddedList();
  if (sessions.empty()) return;
  rt::Dynamic self = asValue(this), rec(record);
  for (const rt::Dynamic& s : sessions) callSessionHook(s, replaced ? "onEventReplaced" : "onEventAdded", self, rec);
}

void EventDispatcher::removeAt(ListenerList& list, std::size_t i) {
  // This reference keeps the record alive after the erase. The hook comes last because it may
  // change the lists, so callers must not use the list or an index into it afterwards.
  ListenerPtr record = list[i];
  record->nmeRemoved = true;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  if (!record->marked.isNull()) callSessionHook(record->marked, "onEventRemoved", asValue(this), rt::Dynamic(record));
}

void EventDispatcher::removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture) {
  rt::TurnUse turn;
  auto it = nmeEventMap.find(type);
  if (it == nmeEventMap.end()) return;
  ListenerList& list = it->second;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i]->is(listener, useCapture)) {
      removeAt(list, i);
      // addEventListener() replaces a match instead of adding a second one, so the first hit is
      // enough. Leaving at once also matters because the hook may have changed the list.
      break;
    }
  }
}

void EventDispatcher::removeAllEvents(bool onlyMarked, const rt::Dynamic& session) {
  rt::TurnUse turn;
  if (session.isNull()) {
    ListenerMap old;
    // The map is emptied before any hook runs, so hooks see no listeners, and listeners they add
    // land in the new map and stay.
    old.swap(nmeEventMap);
    for (auto& [type, list] : old) {
      for (const ListenerPtr& l : list) {
        l->nmeRemoved = true;
        if (!onlyMarked && !l->marked.isNull())
          callSessionHook(l->marked, "onEventRemoved", asValue(this), rt::Dynamic(l));
      }
    }
    return;
  }
  // Collect first: the hooks may add or remove listeners.
  std::vector<std::pair<std::string, ListenerPtr>> doomed;
  for (auto& [type, list] : nmeEventMap)
    for (const ListenerPtr& l : list)
      if (l->marked.same(session)) doomed.emplace_back(type, l);
  for (auto& [type, l] : doomed) {
    // Looked up again for each entry, since an earlier hook may have removed the record or moved
    // it to another index.
    auto it = nmeEventMap.find(type);
    if (it == nmeEventMap.end()) continue;
    auto pos = std::find(it->second.begin(), it->second.end(), l);
    if (pos != it->second.end()) removeAt(it->second, static_cast<std::size_t>(pos - it->second.begin()));
  }
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
  rt::TurnUse turn;
  auto it = nmeEventMap.find(type);
  // Removal can leave an empty list under the type, so finding the key is not enough. A weak
  // record whose receiver has died still counts until a dispatch drops it.
  return it != nmeEventMap.end() && !it->second.empty();
}

bool EventDispatcher::willTrigger(const std::string& type) const { return hasEventListener(type); }

void EventDispatcher::nmeReportListenerError(std::exception_ptr error) { reportError(error); }

bool EventDispatcher::nmeDispatchedByMainLoop(const std::string&) const {
  return classInfo().threadRule() == rt::ThreadRule::MainOnly;
}

namespace {

// Why a listener cannot run on the calling thread, if it cannot: a function
// of another thread's script, or of a script that has ended there. On its
// own thread a script's ended function is the session's end to handle.
const char* whyNotHere(const rt::Dynamic& fn) {
  const rt::ScriptHome* home = rt::scriptHomeOf(fn);
  if (!home || home->thread() == std::this_thread::get_id()) return nullptr;
  return home->ended() ? rt::SCRIPT_FUNCTION_ENDED : rt::SCRIPT_FUNCTION_ELSEWHERE;
}

}  // namespace

void EventDispatcher::nmeRefuseListener(const ListenerPtr& l, const std::string& type, const char* why) {
  // exchange() lets only the first refusal through, even when two threads meet here, so a
  // repeating event does not repeat the report.
  if (l->nmeRefusalTold.exchange(true)) return;
  std::string text = "The \"" + type + "\" listener of " + classInfo().name() + " was not run: " + why;
  if (!l->marked.isNull()) {
    try {
      rt::Dynamic told = callSessionHook(l->marked, "onListenerRefused", rt::Dynamic(text), rt::Dynamic());
      // True means that the session has dealt with the message; otherwise it goes to the general
      // error path below.
      if (told.asBool()) return;
    } catch (...) {
      nmeReportListenerError(std::current_exception());
      return;
    }
  }
  nmeReportListenerError(std::make_exception_ptr(rt::Error(text)));
}

EventPtr EventDispatcher::prepare(const EventPtr& event) {
  if (!event) rt::throwNullReference();
  EventPtr e = event;
  if (e->target) e = e->clone();  // a used event is dispatched as a copy
  // Only the propagation flags are cleared, so a preventDefault() called before a first dispatch
  // still counts.
  e->nmeResetFlags();
  e->target = nmeTarget();
  return e;
}

bool EventDispatcher::dispatchEvent(const EventPtr& event) { return nmeDispatchLocal(event); }

bool EventDispatcher::nmeDispatchLocal(const EventPtr& event) {
  EventPtr e = prepare(event);
  e->eventPhase = EventPhase::AT_TARGET;
  nmeDispatchHere(e);
  // nmeDispatchHere() takes e by reference, so if a session replaced the event this reads the
  // replacement.
  return !e->isDefaultPrevented();
}

bool EventDispatcher::nmeDispatchHere(EventPtr& event) {
  ListenerList snapshot;
  {
    rt::TurnUse turn;
    auto it = nmeEventMap.find(event->type);
    if (it == nmeEventMap.end() || it->second.empty()) return true;
    // A snapshot: listeners added meanwhile wait for the next dispatch,
    // removed ones are skipped through their flag.
    snapshot = it->second;
  }
  // The target and bubbling phases both count as non-capturing: a useCapture listener does not run
  // at AT_TARGET.
  bool capture = event->eventPhase == EventPhase::CAPTURING_PHASE;
  // Keep this object alive while its listeners run.
  rt::ObjectPtr keep = weak_from_this().lock();
  event->currentTarget = nmeTarget();
  for (const ListenerPtr& l : snapshot) {
    if (l->nmeRemoved || l->useCapture != capture) continue;
    rt::Dynamic fn = l->get_listener();
    if (fn.isNull()) {
      // The weakly held receiver is gone: drop the entry.
      rt::TurnUse turn;
      auto found = nmeEventMap.find(event->type);
      if (found != nmeEventMap.end()) {
        auto pos = std::find(found->second.begin(), found->second.end(), l);
        if (pos != found->second.end()) removeAt(found->second, static_cast<std::size_t>(pos - found->second.begin()));
      }
      continue;
    }
    if (const char* why = whyNotHere(fn)) {
      nmeRefuseListener(l, event->type, why);
      continue;
    }
    rt::Dynamic delivered(event);
    if (!l->marked.isNull()) {
      try {
        delivered = callSessionHook(l->marked, "onBeforeEventDispatch", delivered, rt::Dynamic(l));
      } catch (...) {
        nmeReportListenerError(std::current_exception());
        continue;
      }
      auto replacement = delivered.as<Event>();
      // Null or anything that is not an Event skips this listener only; the event stays as it was.
      if (!replacement) continue;
      event = replacement;
    }
    try {
      fn(delivered);
    } catch (...) {
      nmeReportListenerError(std::current_exception());
    }
    // Only the immediate stop ends the loop; after stopPropagation() the other listeners of this
    // object still run. The test follows the catch, so a listener that stops the event and then
    // throws still stops it.
    if (event->nmeIsStoppedNow()) return false;
  }
  return true;
}

QN_REGISTER_CLASS(EventDispatcher, "nme.events.EventDispatcher", rt::Object) {
  c.ctor<rt::ObjectPtr>(rt::declared);
  // The trailing arguments are optional: a script call with just a type and a function gets
  // useCapture false, priority 0 and a strong reference.
  c.methodFn("addEventListener", 5, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<EventDispatcher*>(o)->addEventListener(rt::argOr<std::string>(a, 0, ""), rt::arg(a, 1),
                                                       rt::argOr(a, 2, false), rt::argOr(a, 3, 0),
                                                       rt::argOr(a, 4, false));
    return rt::Dynamic();
  });
  c.methodFn("removeEventListener", 3, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<EventDispatcher*>(o)->removeEventListener(
        rt::argOr<std::string>(a, 0, ""), rt::arg(a, 1), rt::argOr(a, 2, false));
    return rt::Dynamic();
  });
  c.method("dispatchEvent", &EventDispatcher::dispatchEvent);
  c.method("hasEventListener", &EventDispatcher::hasEventListener);
  c.method("willTrigger", &EventDispatcher::willTrigger);
  c.method("removeAllEvents", &EventDispatcher::removeAllEvents);
  c.staticMethod("onInstanceAddedList", &EventDispatcher::onInstanceAddedList);
}

}  // namespace nme::events
