#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hlua/LuaInstance.h"
#include "hlua/LuaManager.h"
#include "hlua/WebService.h"
#include "hlua/declare/LuaArgs.h"
#include "hlua/declare/LuaTables.h"
#include "native/lua/LuaEngine.h"
#include "nme/app/MainLoop.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/MainThread.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Turn.h"
#include "sys/net/ServerRegistry.h"
#include "sys/thread/Thread.h"

namespace hlua::declare {

namespace {

// The host name the web server serves on when none is given.
constexpr const char* DEFAULT_HOST = "localhost";
// How long a session's end waits for one of its servers to come up or go.
constexpr auto SERVER_PATIENCE = std::chrono::seconds(5);

// The web server's layer is above this one: it installs itself.
std::shared_ptr<WebService> webService() {
  auto service = WebService::installed();
  if (!service) throw rt::Error("The web server is not part of this program");
  return service;
}

// A port is always handed on as a number: nil is port 0, the system's pick.
rt::Dynamic portAt(rt::DynamicArgs a, std::size_t i) { return rt::Dynamic(args::integer(a, i)); }

// One start of a server by a session, as its end finds it.
struct ServerStart {
  std::string host;
  int port = 0;
  std::mutex m;
  std::condition_variable cv;
  std::thread::id thread;
  bool done = false;  // run has returned: the server stopped, or was never this start's

  // Stops the server when this start runs it, and waits until it is gone.
  void stop() {
    auto until = std::chrono::steady_clock::now() + SERVER_PATIENCE;
    rt::Waiting waiting;  // the server's threads may need the turn to end
    std::unique_lock lock(m);
    if (!shutDown(lock, until)) return;
    cv.wait_until(lock, until, [this] { return done; });
  }

  // Waits while the start is still on its way (its thread not there yet,
  // the server binding) and shuts its server down; false when it ended
  // on its own, or was never this start's.
  bool shutDown(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point until) {
    for (;;) {
      if (done) return false;
      if (thread != std::thread::id()) {
        auto server = sys::net::ServerRegistry::find(host, port);
        // A shutdown is heard once the server listens.
        if (server && server->servingThread() == thread && server->isListening()) {
          lock.unlock();
          server->shutdown();
          lock.lock();
          return true;
        }
      }
      // Still binding, or about to learn that another start owns the port.
      if (cv.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(2)),
                        [this] { return done; }))
        return false;
      if (std::chrono::steady_clock::now() >= until) return false;
    }
  }
};

// Waits until a server serves the start's host and port (the one the start
// brought up, or one already running there, which the start reuses) and
// raises when none will: the start's run returned without one, or the
// server it found there is stopping.
void awaitServing(ServerStart& start) {
  const std::string where = start.host + ":" + std::to_string(start.port);
  auto until = std::chrono::steady_clock::now() + SERVER_PATIENCE;
  rt::Waiting waiting;
  std::unique_lock lock(start.m);
  for (;;) {
    const bool done = start.done;
    auto server = sys::net::ServerRegistry::find(start.host, start.port);
    if (server && server->isListening() && !server->isTerminating()) return;
    if (done) {
      if (server)
        throw rt::Error("The web server on " + where +
                        " is stopping: a new one can start there once it has ended");
      throw rt::Error("The web server on " + where + " did not start");
    }
    if (std::chrono::steady_clock::now() >= until) throw rt::Error("The web server on " + where + " did not start in time");
    start.cv.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(2)),
                        [&] { return start.done; });
  }
}

// The starts whose thread runs, by any session: a stop that comes before
// its start's server is registered still finds it here.
struct Starts {
  std::mutex m;
  std::vector<std::weak_ptr<ServerStart>> list;

  void add(const std::shared_ptr<ServerStart>& start) {
    std::lock_guard lock(m);
    std::erase_if(list, [](const std::weak_ptr<ServerStart>& w) { return w.expired(); });
    list.push_back(start);
  }
  std::vector<std::shared_ptr<ServerStart>> on(const std::string& host, int port) {
    std::vector<std::shared_ptr<ServerStart>> out;
    std::lock_guard lock(m);
    for (const auto& w : list)
      if (auto s = w.lock(); s && s->host == host && s->port == port) out.push_back(s);
    return out;
  }
};

Starts& starts() {
  static Starts* all = new Starts();  // read by threads that may outlive the statics
  return *all;
}

// Stops the servers that starts on host and port are still bringing up.
// The server's own threads never wait: the server would wait for them.
void stopStarting(const std::string& host, int port) {
  auto until = std::chrono::steady_clock::now() + SERVER_PATIENCE;
  rt::Waiting waiting;
  for (const auto& start : starts().on(host, port)) {
    std::unique_lock lock(start->m);
    if (start->thread == std::this_thread::get_id()) continue;
    auto server = sys::net::ServerRegistry::find(host, port);
    if (server && server->ownsCallingThread()) continue;
    start->shutDown(lock, until);
  }
}

// The end-of-request callback as the server calls it. A Lua function runs
// only on its own engine's thread: for the main session it is posted to the
// main loop; for other sessions it is called on the server's thread as long
// as its session lives, which a function of a script cannot be: the
// session's console says so, once, and the server goes on. Nothing reaches
// a session that has ended.
rt::Dynamic requestCallback(const rt::Dynamic& callback, const std::weak_ptr<LuaInstance>& session) {
  if (!callback.isFunction()) return rt::Dynamic();
  bool onMain = rt::isMainThread();
  // The main loop could not call another thread's function: refused here.
  if (onMain) rt::refuseOffMainCallback(callback, "the completion callbacks of the main script's web server");
  auto alive = [session] {
    auto s = session.lock();
    return s && !s->isEnding();
  };
  auto refused = std::make_shared<std::atomic<bool>>(false);
  return rt::makeFunction(
      [callback, onMain, alive, session, refused](rt::DynamicArgs a) {
        rt::Dynamic path = rt::arg(a, 0), code = rt::arg(a, 1), text = rt::arg(a, 2);
        if (!onMain) {
          if (!alive() || refused->load()) return rt::Dynamic();
          try {
            callback(path, code, text);
          } catch (const native::lua::OtherThread& e) {
            // The server serves on many threads: one of them says it.
            if (refused->exchange(true)) return rt::Dynamic();
            if (auto s = session.lock())
              s->log(std::string("WebServer callback not run: ") + e.what() +
                         "; a server started by the main script calls its callback there",
                     1);
          }
          return rt::Dynamic();
        }
        nme::app::MainLoop::post([callback, alive, path, code, text] {
          if (alive()) callback(path, code, text);
        });
        return rt::Dynamic();
      },
      3);
}

}  // namespace

rt::Dynamic LuaServer::getDeclaration(const std::shared_ptr<LuaManager>& luaManager,
                                      const std::shared_ptr<LuaInstance>& luaInstance) {
  std::weak_ptr<LuaInstance> session = luaInstance;
  return rt::makeRecord({
      // Serves on a thread of its own and returns once the server listens;
      // raises when it cannot come up. The server lives until it is stopped
      // or the session that started it ends.
      {"start", rt::makeFunction(
                    [luaManager, session](rt::DynamicArgs a) {
                      rt::Dynamic host = args::text(a, 0), port = portAt(a, 1), root = args::text(a, 2);
                      rt::Dynamic done = requestCallback(args::at(a, 3), session);
                      auto start = std::make_shared<ServerStart>();
                      start->host = host.isNull() ? std::string(DEFAULT_HOST) : host.asString();
                      start->port = port.asInt();
                      if (auto s = session.lock()) {
                        std::weak_ptr<ServerStart> weak = start;
                        bool listed = s->addServer(rt::makeFunction([weak](rt::DynamicArgs) {
                          if (auto st = weak.lock()) st->stop();
                          return rt::Dynamic();
                        }));
                        if (!listed) return rt::Dynamic();  // the session is ending
                      }
                      auto service = webService();
                      starts().add(start);
                      // Its pages run scripts on the server's threads: from
                      // here on, what scripts reach is used in the turn.
                      rt::shareObjects();
                      sys::thread::Thread::create([=] {
                        {
                          std::lock_guard lock(start->m);
                          start->thread = std::this_thread::get_id();
                        }
                        try {
                          service->run(host, port, root, luaManager, done);
                        } catch (...) {
                          // run reports its own failures in the log.
                        }
                        std::lock_guard lock(start->m);
                        start->done = true;
                        start->cv.notify_all();
                      });
                      awaitServing(*start);
                      return rt::Dynamic();
                    },
                    4)},
      {"isStarted", rt::makeFunction(
                        [](rt::DynamicArgs a) { return rt::Dynamic(webService()->isStarted(args::text(a, 0), portAt(a, 1))); },
                        2)},
      {"stop", rt::makeFunction(
                   [](rt::DynamicArgs a) {
                     rt::Dynamic host = args::text(a, 0), port = portAt(a, 1);
                     stopStarting(host.isNull() ? std::string(DEFAULT_HOST) : host.asString(), port.asInt());
                     webService()->stop(host, port);
                     return rt::Dynamic();
                   },
                   2)},
  });
}

}  // namespace hlua::declare
