/*
 * Keeps the books of one Lua session: its log sink, child threads, opened resources and listener
 * counts. Hooks made with the record forward engine and event callbacks to the LuaManager, which
 * calls back into the counting methods here. Threads add and remove entries under one mutex, and
 * termination takes whole lists out under that same mutex, then closes the items after it is
 * released. The mutex is not recursive, so no method may call another locking method while holding
 * it.
 */
#include "hlua/LuaInstance.h"

#include <algorithm>

#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "hlua/LuaStage.h"
#include "hlua/declare/LuaThread.h"
#include "nme/events/EventDispatcher.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Trace.h"

namespace hlua {

// Before runLuaInstance has made the engine, only the deadline flag can answer; that flag is
// raised by the stop function given to the watchdog.
bool LuaInstance::limitReached() const { return deadlinePassed || (lua && lua->memoryLimitReached()); }

std::shared_ptr<LuaInstance> LuaInstance::make(const std::shared_ptr<LuaManager>& manager) {
  auto record = std::make_shared<LuaInstance>(Private{});
  record->manager_ = manager;
  // The record stores these hooks itself, so a strong capture would form a cycle and the record
  // would never be freed.
  std::weak_ptr<LuaInstance> weak = record;
  // Each hook finds its record and manager, or does nothing once they are gone.
  auto hook = [weak](auto body, int arity) {
    return rt::makeFunction(
        [weak, body](rt::DynamicArgs a) -> rt::Dynamic {
          // Both locked pointers stay in scope through the body, so neither record nor manager can
          // go away during the call.
          auto r = weak.lock();
          auto m = r ? r->manager() : nullptr;
          if (!m) return rt::Dynamic();
          return body(*m, r, rt::arg(a, 0), rt::arg(a, 1));
        },
        arity);
  };
  using R = const LuaInstancePtr&;
  using D = const rt::Dynamic&;
  record->onError = hook(
      [](LuaManager& m, R r, D message, D) {
        m.sessionError(r, message.toString());
        return rt::Dynamic();
      },
      1);
  record->onUnhandledException = hook(
      [](LuaManager& m, R r, D exception, D stack) {
        m.sessionUnhandledException(r, exception, stack);
        return rt::Dynamic();
      },
      2);
  record->onEventAdded = hook(
      [](LuaManager& m, R r, D dispatcher, D listener) {
        m.eventAdded(r, dispatcher, listener, false);
        return rt::Dynamic();
      },
      2);
  // Shares eventAdded with the hook above; the last argument, true here, tells a replacement from
  // a new listener.
  record->onEventReplaced = hook(
      [](LuaManager& m, R r, D dispatcher, D listener) {
        m.eventAdded(r, dispatcher, listener, true);
        return rt::Dynamic();
      },
      2);
  record->onEventRemoved = hook(
      [](LuaManager& m, R r, D dispatcher, D) {
        m.eventRemoved(r, dispatcher);
        return rt::Dynamic();
      },
      2);
  record->onBeforeEventDispatch = hook(
      [](LuaManager& m, R, D event, D) { return m.beforeEventDispatch(event); }, 2);
  record->onListenerRefused = hook(
      [](LuaManager& m, R r, D text, D) { return rt::Dynamic(m.listenerRefused(r, text.toString())); }, 1);
  return record;
}

rt::Dynamic LuaInstance::get_logLua() const {
  std::lock_guard lock(mutex_);
  return logLua_;
}

rt::Dynamic LuaInstance::set_logLua(const rt::Dynamic& log) {
  std::lock_guard lock(mutex_);
  // Only a non-null sink is remembered. After setting A and then null twice, logLua reads null
  // while lastLog still gives A, which LuaManager::threadCreating keeps as the console of a new
  // thread.
  if (!logLua_.isNull()) lastLog_ = logLua_;
  logLua_ = log;
  return log;
}

rt::Dynamic LuaInstance::lastLog() const {
  std::lock_guard lock(mutex_);
  return logLua_.isNull() ? lastLog_ : logLua_;
}

void LuaInstance::log(const std::string& message, int type) {
  // The sink is copied out first and called without the mutex, because it may come back to this
  // record.
  rt::Dynamic sink = get_logLua();
  if (sink.isFunction())
    sink(message, type);
  else
    QN_TRACE(message);
}

std::shared_ptr<LuaInstance> LuaInstance::get_threadOwner() const {
  std::lock_guard lock(mutex_);
  return threadOwner_.lock();
}

void LuaInstance::set_threadOwner(const std::shared_ptr<LuaInstance>& parent) {
  std::lock_guard lock(mutex_);
  // Held weakly: the parent's threads_ owns the child, so a strong link back would keep both
  // alive.
  threadOwner_ = parent;
}

// Locks by itself, so callers must not hold mutex_. The caller gets its own array, and changing it
// leaves the session's list as it was.
rt::Dynamic LuaInstance::copy(const List& list) const {
  std::lock_guard lock(mutex_);
  if (list.released) return rt::Dynamic();
  return rt::makeArray(list.items);
}

// Unlike sounds or timers, this never reads null: a session without threads gives an empty array.
rt::Dynamic LuaInstance::get_threads() const {
  std::vector<rt::Dynamic> items;
  for (const auto& t : threadList()) items.push_back(rt::Dynamic::fromObject(t));
  return rt::makeArray(std::move(items));
}

rt::Dynamic LuaInstance::get_sounds() const { return copy(sounds_); }
rt::Dynamic LuaInstance::get_timers() const { return copy(timers_); }
rt::Dynamic LuaInstance::get_sockets() const { return copy(sockets_); }
rt::Dynamic LuaInstance::get_openedConnections() const { return copy(connections_); }

rt::Dynamic LuaInstance::get_dispatchers() const {
  std::lock_guard lock(mutex_);
  std::vector<rt::Dynamic> items;
  for (const DispatcherCount& d : dispatchers_)
    items.push_back(rt::makeRecord({{"dispatcher", rt::Dynamic::fromObject(d.dispatcher)}, {"counter", d.counter}}));
  return rt::makeArray(std::move(items));
}

// Expects the caller to hold mutex_. An absent item is ignored, as when termination has taken the
// list before the item's own removal arrives.
void LuaInstance::remove(List& list, const rt::Dynamic& item) {
  auto it = std::find_if(list.items.begin(), list.items.end(), [&](const rt::Dynamic& d) { return d.same(item); });
  if (it != list.items.end()) list.items.erase(it);
}

namespace {

// A template because List is a private nested type that a free function cannot name. Testing
// released under the lock means an item is either in the list termination takes or not added at
// all.
template <class L>
void addTo(std::mutex& m, L& list, const rt::Dynamic& item) {
  if (item.isNull()) return;
  std::lock_guard lock(m);
  if (!list.released) list.items.push_back(item);
}

// Emptying the list and marking it released happen in one locked step, so no add can slip between
// them. The items are returned for closing outside the mutex, where a close that calls a remove
// method does not deadlock.
template <class L>
std::vector<rt::Dynamic> take(std::mutex& m, L& list, bool release) {
  std::lock_guard lock(m);
  if (release) list.released = true;
  return std::exchange(list.items, {});
}

}  // namespace

bool LuaInstance::addSound(const rt::Dynamic& sound) {
  if (sound.isNull()) return false;
  std::lock_guard lock(mutex_);
  if (sounds_.released) return false;
  sounds_.items.push_back(sound);
  return true;
}
void LuaInstance::addTimer(const rt::Dynamic& timer) { addTo(mutex_, timers_, timer); }
void LuaInstance::addSocket(const rt::Dynamic& socket) { addTo(mutex_, sockets_, socket); }
void LuaInstance::addConnection(const rt::Dynamic& connection) { addTo(mutex_, connections_, connection); }

void LuaInstance::removeTimer(const rt::Dynamic& timer) {
  std::lock_guard lock(mutex_);
  remove(timers_, timer);
}

void LuaInstance::removeSocket(const rt::Dynamic& socket) {
  std::lock_guard lock(mutex_);
  remove(sockets_, socket);
}

void LuaInstance::removeConnection(const rt::Dynamic& connection) {
  std::lock_guard lock(mutex_);
  remove(connections_, connection);
}

std::vector<rt::Dynamic> LuaInstance::releaseSounds() { return take(mutex_, sounds_, true); }
std::vector<rt::Dynamic> LuaInstance::releaseTimers() { return take(mutex_, timers_, true); }
std::vector<rt::Dynamic> LuaInstance::releaseSockets() { return take(mutex_, sockets_, true); }
// Passes false, so the list stays open: a connection added later is still accepted and
// openedConnections reads as an array, not null.
std::vector<rt::Dynamic> LuaInstance::takeConnections() { return take(mutex_, connections_, false); }
std::vector<rt::Dynamic> LuaInstance::releaseServers() { return take(mutex_, servers_, true); }

bool LuaInstance::addServer(const rt::Dynamic& stopper) {
  std::lock_guard lock(mutex_);
  // Once releaseServers has run, nothing would call a newly added stopper, so the refusal is
  // reported to the caller.
  if (servers_.released) return false;
  servers_.items.push_back(stopper);
  return true;
}

bool LuaInstance::addThread(const std::shared_ptr<LuaInstance>& child) {
  std::lock_guard lock(mutex_);
  // Uses the same mutex as beginEnd, so a child is either in the list beginEnd returns or refused
  // here.
  if (ending_) return false;
  threads_.push_back(child);
  return true;
}

std::vector<std::shared_ptr<LuaInstance>> LuaInstance::beginEnd() {
  std::lock_guard lock(mutex_);
  ending_ = true;
  // Returns a copy and leaves threads_ filled; each thread's own end removes its entry while the
  // caller is still walking the copy.
  return threads_;
}

bool LuaInstance::isEnding() const {
  std::lock_guard lock(mutex_);
  return ending_;
}

// LuaManager::threadEnded still holds the child during this call, so the erase does not destroy a
// session under this mutex.
void LuaInstance::removeThread(const LuaInstance* child) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(threads_.begin(), threads_.end(), [&](const LuaInstancePtr& t) { return t.get() == child; });
  if (it != threads_.end()) threads_.erase(it);
}

std::vector<std::shared_ptr<LuaInstance>> LuaInstance::threadList() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

// Keeps one entry per dispatcher, compared by pointer, and owns the dispatcher while its count is
// above zero. Three listeners on one dispatcher give one entry with counter 3.
void LuaInstance::countListener(const std::shared_ptr<nme::events::EventDispatcher>& dispatcher) {
  std::lock_guard lock(mutex_);
  for (DispatcherCount& d : dispatchers_) {
    if (d.dispatcher == dispatcher) {
      ++d.counter;
      return;
    }
  }
  dispatchers_.push_back({dispatcher, 1});
}

void LuaInstance::uncountListener(const nme::events::EventDispatcher* dispatcher) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(dispatchers_.begin(), dispatchers_.end(),
                         [&](const DispatcherCount& d) { return d.dispatcher.get() == dispatcher; });
  // The end test must come first, since an unknown dispatcher has no counter to lower. A counter
  // of 2 drops to 1 and stays; 1 drops to 0 and the entry goes.
  if (it != dispatchers_.end() && --it->counter <= 0) dispatchers_.erase(it);
}

// Drops the entry whatever its counter. clearLuaInstanceEvents loops on this until null and
// removes the listeners without this mutex held, so an uncountListener call arriving meanwhile
// finds no entry and does nothing.
std::shared_ptr<nme::events::EventDispatcher> LuaInstance::takeLastDispatcher() {
  std::lock_guard lock(mutex_);
  if (dispatchers_.empty()) return nullptr;
  auto d = std::move(dispatchers_.back().dispatcher);
  dispatchers_.pop_back();
  return d;
}

// Properties given only a getter, such as threads and sounds, cannot be assigned by name. The time
// and memory bounds, the stop flags and the server list are not registered.
QN_REGISTER_CLASS(LuaInstance, "hlua.LuaInstance", rt::Object) {
  c.field("name", &LuaInstance::name);
  c.field("owner", &LuaInstance::owner);
  c.field("luaStage", &LuaInstance::luaStage);
  c.field("webClient", &LuaInstance::webClient);
  c.prop("logLua", &LuaInstance::get_logLua, &LuaInstance::set_logLua);
  c.field("luaExit", &LuaInstance::luaExit);
  c.field("luaProject", &LuaInstance::luaProject);
  c.field("lua", &LuaInstance::lua);
  c.field("thread", &LuaInstance::thread);
  c.prop("threadOwner", &LuaInstance::get_threadOwner, &LuaInstance::set_threadOwner);
  c.prop("threads", &LuaInstance::get_threads);
  c.prop("sounds", &LuaInstance::get_sounds);
  c.prop("timers", &LuaInstance::get_timers);
  c.prop("sockets", &LuaInstance::get_sockets);
  c.prop("openedConnections", &LuaInstance::get_openedConnections);
  c.prop("dispatchers", &LuaInstance::get_dispatchers);
  c.field("onError", &LuaInstance::onError);
  c.field("onUnhandledException", &LuaInstance::onUnhandledException);
  c.field("onEventAdded", &LuaInstance::onEventAdded);
  c.field("onEventReplaced", &LuaInstance::onEventReplaced);
  c.field("onEventRemoved", &LuaInstance::onEventRemoved);
  c.field("onBeforeEventDispatch", &LuaInstance::onBeforeEventDispatch);
  c.field("onListenerRefused", &LuaInstance::onListenerRefused);
}

}  // namespace hlua
