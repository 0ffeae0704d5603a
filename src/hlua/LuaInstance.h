#pragma once

#include <chrono>
#include <atomic>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace nme::events {
class EventDispatcher;
}

namespace hlua {

class LuaLib;
class LuaManager;
class LuaStage;
namespace declare {
class LuaThread;
}

// The record of one session: a running Lua program and everything it
// opened. LuaManager makes it, starts it and ends it; the Lua API and the
// session-tracked wrappers keep its lists current while the program runs.
//
// The lists are guarded by the record's own mutex: a program thread may
// open or close a socket while the termination empties the list. sounds,
// timers and sockets read null once the session has released them.
//
// The hooks are function values made with the record; they hold it weakly,
// so the engine they are handed to does not keep its session alive.
class LuaInstance : public rt::Object {
  QN_OBJECT(LuaInstance)
  struct Private {};

 public:
  explicit LuaInstance(Private) {}
  static std::shared_ptr<LuaInstance> make(const std::shared_ptr<LuaManager>& manager);

  // ---- given when the record is made
  std::string name;
  rt::Dynamic owner;  // the owner list the record was appended to, or null
  std::shared_ptr<LuaStage> luaStage;
  rt::Dynamic webClient;
  rt::Dynamic get_logLua() const;
  rt::Dynamic set_logLua(const rt::Dynamic& log);
  rt::Dynamic luaExit;
  rt::Dynamic luaProject;

  // ---- bounds of a session someone waits for (a web page), set before it
  // runs: past the deadline its Lua code is ended as a stopped run is, and
  // its engine may hold at most memoryLimit bytes (0: no bound).
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::size_t memoryLimit = 0;
  // Whether one of those bounds ended the session.
  bool limitReached() const;
  std::atomic<bool> deadlinePassed{false};
  // Set once its code was ended from outside before its end (see
  // LuaManager::stopLuaInstance).
  std::atomic<bool> stopped{false};

  // ---- set while the session runs
  std::shared_ptr<LuaLib> lua;
  std::shared_ptr<declare::LuaThread> thread;
  std::shared_ptr<LuaInstance> get_threadOwner() const;
  void set_threadOwner(const std::shared_ptr<LuaInstance>& parent);

  // ---- what the program opened (copies; null once released)
  rt::Dynamic get_threads() const;
  rt::Dynamic get_sounds() const;
  rt::Dynamic get_timers() const;
  rt::Dynamic get_sockets() const;
  rt::Dynamic get_openedConnections() const;
  // Records {dispatcher, counter}.
  rt::Dynamic get_dispatchers() const;

  // ---- hooks
  rt::Dynamic onError;                // (message)
  rt::Dynamic onUnhandledException;   // (exception, stack)
  rt::Dynamic onEventAdded;           // (dispatcher, listener)
  rt::Dynamic onEventReplaced;        // (dispatcher, listener)
  rt::Dynamic onEventRemoved;         // (dispatcher, listener)
  rt::Dynamic onBeforeEventDispatch;  // (event, listener) -> event or null
  rt::Dynamic onListenerRefused;      // (text) -> true once said: a listener that could not run

  // ---- for the Lua API and the manager
  std::shared_ptr<LuaManager> manager() const { return manager_.lock(); }
  rt::Dynamic self() { return rt::Dynamic::fromObject(shared_from_this()); }
  // To the console sink with the type (0 output, 1 error), or to the trace log.
  void log(const std::string& message, int type);
  // What the session last wrote to before its end took the sink away.
  rt::Dynamic lastLog() const;

  // Each add is ignored once its list has been released (addSound then
  // answers false); each remove takes the first entry that is the same object.
  bool addSound(const rt::Dynamic& sound);
  void addTimer(const rt::Dynamic& timer);
  void removeTimer(const rt::Dynamic& timer);
  void addSocket(const rt::Dynamic& socket);
  void removeSocket(const rt::Dynamic& socket);
  void addConnection(const rt::Dynamic& connection);
  // A function of no arguments that stops a web server the session
  // started; false once the session's end has taken the list.
  bool addServer(const rt::Dynamic& stopper);
  void removeConnection(const rt::Dynamic& connection);
  // False once the session's end has begun: a thread that starts too late
  // must not run.
  bool addThread(const std::shared_ptr<LuaInstance>& child);
  void removeThread(const LuaInstance* child);
  std::vector<std::shared_ptr<LuaInstance>> threadList() const;
  // Marks the session as ending and gives the threads to end with it.
  std::vector<std::shared_ptr<LuaInstance>> beginEnd();
  bool isEnding() const;

  // Listener bookkeeping of the event hooks.
  void countListener(const std::shared_ptr<nme::events::EventDispatcher>& dispatcher);
  void uncountListener(const nme::events::EventDispatcher* dispatcher);
  std::shared_ptr<nme::events::EventDispatcher> takeLastDispatcher();

  // The termination's side: each takes the whole list and marks it
  // released (connections stay an empty list).
  std::vector<rt::Dynamic> releaseSounds();
  std::vector<rt::Dynamic> releaseTimers();
  std::vector<rt::Dynamic> releaseSockets();
  std::vector<rt::Dynamic> takeConnections();
  std::vector<rt::Dynamic> releaseServers();

 private:
  struct DispatcherCount {
    std::shared_ptr<nme::events::EventDispatcher> dispatcher;
    int counter;
  };
  struct List {
    std::vector<rt::Dynamic> items;
    bool released = false;
  };
  static void remove(List& list, const rt::Dynamic& item);
  rt::Dynamic copy(const List& list) const;

  std::weak_ptr<LuaManager> manager_;
  mutable std::mutex mutex_;
  rt::Dynamic logLua_;
  rt::Dynamic lastLog_;
  std::weak_ptr<LuaInstance> threadOwner_;
  bool ending_ = false;
  std::vector<std::shared_ptr<LuaInstance>> threads_;
  List sounds_, timers_, sockets_, connections_, servers_;
  std::vector<DispatcherCount> dispatchers_;
};

using LuaInstancePtr = std::shared_ptr<LuaInstance>;

}  // namespace hlua
