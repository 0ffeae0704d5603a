#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hlua/LuaInstance.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"
#include "sys/thread/Deque.h"

namespace nme::display {
class Stage;
}
namespace sys::thread {
class Mutex;
}

namespace hlua {

// The session manager: makes, starts and ends the sessions of one run and
// finally disposes of everything they left behind.
//
// Sessions are made on the main thread (the run view), on web-server
// threads and on Lua threads. The one recursive `lock` serialises making a
// record, creating an engine with its globals, ending a session and the
// thread start's bookkeeping; no Lua code runs under it.
//
// The count of running Lua threads, the disposing flag and the saved
// unhandled-exception handler belong to each manager, so managers that live
// side by side (the run view's and a cloud provider's) do not disturb
// each other.
class LuaManager : public rt::Object {
  QN_OBJECT(LuaManager)

 public:
  LuaManager();
  ~LuaManager() override;

  // Null while the manager disposes. owner: luaSessions, luaWebSessions or
  // null; a webClient that is not a web-server client counts as null.
  LuaInstancePtr makeLuaInstance(const rt::Dynamic& owner, const std::string& name,
                                 const std::shared_ptr<class LuaStage>& luaStage, const rt::Dynamic& webClient,
                                 const rt::Dynamic& logLua, const rt::Dynamic& luaExit, const rt::Dynamic& luaProject);
  // Creates the engine, installs Lib and the prelude, runs the script on the
  // calling thread. Failures of the engine or of Lib reach the caller; Lua
  // errors go to the session's onError.
  void runLuaInstance(const std::string& script, const LuaInstancePtr& record);
  // Ends the Lua code of a session at once, from any thread, the way its
  // time limit would, whether it runs already or is about to; its thread
  // still ends the session with terminateLuaInstance.
  void stopLuaInstance(const LuaInstancePtr& record);
  // The same for an end the session's own bounds call for (its deadline),
  // without marking it stopped. Both end its waits too: its sockets are shut
  // down and the statements of its databases interrupted. Called again, they
  // end what began since.
  void interruptLuaInstance(const LuaInstancePtr& record);
  // Ends one session: its Lua threads, engine, listeners, sounds, timers,
  // sockets, connections and fonts. Always completes; a failing step is
  // traced and the rest still runs.
  void terminateLuaInstance(const LuaInstancePtr& record);
  // Ends every session and stops every program-wide service a script could
  // have started.
  void initializeTerminate();
  // Ends the run; the callback runs on the main thread once no Lua thread
  // runs any more, or once the grace period for stuck threads has passed.
  void dispose(const rt::Dynamic& callback);
  // Removes every listener the session added and takes it out of the
  // program-wide lists.
  void clearLuaInstanceEvents(const LuaInstancePtr& record);
  // Answers a web session's request with an error; nothing for other sessions.
  void webError(const LuaInstancePtr& record, int code, const std::string& text, const rt::Dynamic& body);

  // Whether the value is the web server's connection of a request (the web
  // server's layer is above this one and known by its class name).
  static bool isWebServerClient(const rt::Dynamic& value);
  // True when both are LuaThread handles on the same thread.
  static bool sameThread(const rt::Dynamic& a, const rt::Dynamic& b);
  // Fonts are known by name and style.
  bool isFontRegistered(const rt::Dynamic& font) const;
  rt::Dynamic getRegisteredFont(const rt::Dynamic& font) const;
  // Records {font, luaSessions}; the font registration of the Lua API adds them.
  rt::Dynamic get_fonts() const;
  void set_fonts(const rt::Dynamic& fonts);
  // A session's font registration: the platform takes the data on every
  // call, and the font stays registered while any session still uses it.
  void registerSessionFont(const LuaInstancePtr& record, const rt::Dynamic& font, const rt::Dynamic& data);
  void unregisterSessionFont(const LuaInstancePtr& record, const rt::Dynamic& font);

  // The thread start's bookkeeping. A Lua thread counts from the moment it
  // is created (before its operating-system thread runs, so that a disposal
  // never finishes while a thread is about to start) until its body ends.
  struct RunningThread {
    std::string name;
    LuaInstancePtr parent;
    LuaInstancePtr child;  // from the body's start until its end
    rt::Dynamic console;   // where to say that it was left behind
  };
  using ThreadTicket = std::shared_ptr<RunningThread>;
  ThreadTicket threadCreating(const LuaInstancePtr& parent, const std::string& name);
  // False when the parent has begun to end: the child must not run.
  bool threadStarted(const ThreadTicket& ticket, const LuaInstancePtr& child);
  // Every ticket ends here once, whether its thread ran or not.
  void threadEnded(const ThreadTicket& ticket);
  // Threads a past disposal left behind whose bodies have not ended yet.
  int threadsLeftBehind() const;

  // The run view's console queue.
  std::shared_ptr<sys::thread::Deque<rt::Dynamic>> logger;
  std::shared_ptr<LuaStage> currentStage;
  std::atomic<int> totalThreads{0};
  std::atomic<bool> isLuaTerminating{false};
  rt::Dynamic defaultUnhandledException;

  // Asked while a session's Lua code runs long without returning, on the
  // thread running it (see native::lua::Engine::setWatchdog); true ends it.
  std::function<bool()> watchdog;
  std::chrono::milliseconds watchdogAfter{200};

  // How long the disposal waits for Lua threads that do not end.
  double threadGraceSeconds = 3;

  static std::shared_ptr<sys::thread::Mutex> lock;
  // The owner lists of run and web sessions (arrays of records).
  static rt::Dynamic luaSessions;
  static rt::Dynamic luaWebSessions;
  static std::vector<rt::Dynamic> get_luaInstanceUnhandledExceptions();
  static void set_luaInstanceUnhandledExceptions(const std::vector<rt::Dynamic>& handlers);

  // The wrapped stages: real stage -> its LuaStage (main thread only).
  static std::map<nme::display::Stage*, std::shared_ptr<LuaStage>>& luaStages();
  static std::shared_ptr<LuaStage> stageFor(const nme::display::Stage* stage);

  // ---- the hooks of the session records
  void sessionError(const LuaInstancePtr& record, const std::string& message);
  void sessionUnhandledException(const LuaInstancePtr& record, const rt::Dynamic& exception, const rt::Dynamic& stack);
  void eventAdded(const LuaInstancePtr& record, const rt::Dynamic& dispatcher, const rt::Dynamic& listener, bool replaced);
  void eventRemoved(const LuaInstancePtr& record, const rt::Dynamic& dispatcher);
  rt::Dynamic beforeEventDispatch(const rt::Dynamic& event);
  // A listener of the session that a dispatch could not run (a function of
  // another thread's script): said in its console, and its events go on.
  bool listenerRefused(const LuaInstancePtr& record, const std::string& text);

  // The unhandled-exception handler that the sessions' stages get.
  static rt::Dynamic stageDispatcher();
  // The stage of the program's root display object, or null.
  static std::shared_ptr<nme::display::Stage> mainStage();

 private:
  struct Font {
    rt::Dynamic font;
    std::vector<LuaInstancePtr> luaSessions;
  };

  std::shared_ptr<LuaManager> selfPtr() { return std::static_pointer_cast<LuaManager>(shared_from_this()); }
  void releaseSockets(const LuaInstancePtr& record);
  void releaseFonts(const LuaInstancePtr& record);
  void finishDispose(const rt::Dynamic& callback);
  void abandonThreads();

  mutable std::mutex fontsMutex_;
  std::vector<Font> fonts_;
  mutable std::mutex threadsMutex_;
  std::vector<ThreadTicket> running_;
  int leftBehind_ = 0;
};

using LuaManagerPtr = std::shared_ptr<LuaManager>;

}  // namespace hlua
