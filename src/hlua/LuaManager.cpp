#include "hlua/LuaManager.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "db/SqliteConnection.h"
#include "hlua/DefaultLuaVars.h"
#include "hlua/LuaAccelerometer.h"
#include "hlua/LuaGeolocation.h"
#include "hlua/LuaLib.h"
#include "hlua/LuaStage.h"
#include "hlua/LuaStereoView3D.h"
#include "hlua/LuaView3D.h"
#include "hlua/LuaWindow.h"
#include "hlua/Prelude.h"
#include "hlua/WebService.h"
#include "hlua/declare/LuaThread.h"
#include "extension/webview/WebView.h"
#include "native/lua/LuaEngine.h"
#include "net/Http.h"
#include "nme/Lib.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "nme/display/Stage3D.h"
#include "nme/display3D/Context3D.h"
#include "nme/events/Event.h"
#include "nme/events/EventDispatcher.h"
#include "nme/media/SoundChannel.h"
#include "nme/net/URLLoader.h"
#include "nme/text/Font.h"
#include "nme/utils/ByteArray.h"
#include "nme/utils/Timer.h"
#include "env/Env.h"
#include "q3d/Q3D.h"
#include "q3d/debug/Debug.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/MainThread.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/StaticJournal.h"
#include "rt/ScopeGuard.h"
#include "rt/Trace.h"
#include "rt/Turn.h"
#include "sys/thread/Mutex.h"
#include "sys/thread/Thread.h"

namespace hlua {

std::shared_ptr<sys::thread::Mutex> LuaManager::lock = std::make_shared<sys::thread::Mutex>();
rt::Dynamic LuaManager::luaSessions = rt::makeArray();
rt::Dynamic LuaManager::luaWebSessions = rt::makeArray();

namespace {

const std::vector<std::string> STANDARD_LIBRARIES{"base", "debug", "io", "math", "os", "package", "string", "table", "bit32"};

// Seconds between shutting a session's sockets down and closing them, so
// that what is under way can still drain.
constexpr double SOCKET_DRAIN_SECONDS = 0.5;

// Closes sockets that sessions' ends have shut down once their drain time
// is over, beside those ends: a session's end (and the web server's worker
// that runs the next page) goes on meanwhile. Its thread runs while sockets
// wait and ends after the last.
class SocketCloser {
 public:
  static SocketCloser& get() {
    static SocketCloser closer;
    return closer;
  }
  void add(std::vector<rt::Dynamic> sockets) {
    std::lock_guard lock(m_);
    waiting_.push_back({std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                std::chrono::duration<double>(SOCKET_DRAIN_SECONDS)),
                        std::move(sockets)});
    if (running_) {
      cv_.notify_one();
      return;
    }
    if (thread_.joinable()) thread_.join();  // it has ended, or is about to
    running_ = true;
    thread_ = std::thread([this] { run(); });
  }
  ~SocketCloser() {
    {
      std::lock_guard lock(m_);
      ending_ = true;
      cv_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Waiting {
    std::chrono::steady_clock::time_point due;
    std::vector<rt::Dynamic> sockets;
  };
  void run() {
    std::unique_lock lock(m_);
    while (!waiting_.empty()) {
      if (!ending_ && cv_.wait_until(lock, waiting_.front().due, [this] { return ending_; })) continue;
      Waiting w = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      close(w.sockets);
      lock.lock();
    }
    running_ = false;
  }
  static void close(std::vector<rt::Dynamic>& sockets);
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Waiting> waiting_;
  std::thread thread_;
  bool running_ = false;
  bool ending_ = false;
};

std::mutex& handlersMutex() {
  static std::mutex m;
  return m;
}
std::vector<rt::Dynamic>& handlers() {
  static std::vector<rt::Dynamic> v;
  return v;
}

// The lock of the manager, taken and given back as a scope.
class Held {
 public:
  Held() { LuaManager::lock->acquire(); }
  ~Held() { LuaManager::lock->release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

void removeFirst(std::vector<rt::Dynamic>& v, const rt::Dynamic& item) {
  auto it = std::find_if(v.begin(), v.end(), [&](const rt::Dynamic& d) { return d.same(item); });
  if (it != v.end()) v.erase(it);
}

// A step of the termination whose failure is traced, after which the
// termination goes on.
template <class F>
void guarded(const std::string& prefix, F&& step, const std::source_location& loc = std::source_location::current()) {
  try {
    step();
  } catch (const std::exception& e) {
    rt::trace(prefix + rt::errorValue(e).toString(), rt::PosInfos::here(loc));
  }
}

std::string fontKey(const rt::Dynamic& font) {
  auto f = font.as<nme::text::Font>();
  if (!f) return std::string();
  return f->fontName + "\n" + (f->fontStyle ? std::to_string(static_cast<int>(*f->fontStyle)) : std::string("-"));
}

void releaseStageContexts(nme::display::Stage& stage) {
  for (const auto& stage3D : stage.get_stage3Ds()) {
    if (!stage3D) continue;
    auto context = std::dynamic_pointer_cast<nme::display3D::Context3D>(stage3D->get_context3D());
    // A view disposed before its stage released the context with it:
    // nothing is left to reset.
    if (context && context->get_driverInfo() != "Disposed") {
      guarded("", [&] {
        context->setCulling(nme::display3D::Context3DTriangleFace::NONE);
        context->dispose();
      });
    }
    stage3D->nmeSetContext3D(nullptr);
  }
}

// Takes each element off the end of the list, then releases it, so that its
// own removal from the list finds nothing.
template <class List, class F>
void releaseAll(List& list, F release) {
  while (!list.empty()) {
    auto last = list.back();
    list.pop_back();
    guarded("", [&] { release(*last); });
  }
}

// The live managers, for the program-wide statics. Each manager keeps its
// own counters (a second manager beside the run's must not reset or hold
// up the run's); the statics read them all.
struct LiveManagers {
  std::mutex mutex;
  std::vector<const LuaManager*> all;
  rt::Dynamic lastDefaultHandler;  // what the main stage had when the last manager was made
};
LiveManagers& liveManagers() {
  static LiveManagers* live = new LiveManagers();  // read by managers that end at exit
  return *live;
}

}  // namespace

// ---- making

LuaManager::LuaManager() : logger(std::make_shared<sys::thread::Deque<rt::Dynamic>>()) {
  if (auto stage = mainStage()) defaultUnhandledException = stage->onUnhandledException;
  LiveManagers& live = liveManagers();
  std::lock_guard guard(live.mutex);
  live.all.push_back(this);
  live.lastDefaultHandler = defaultUnhandledException;
}

LuaManager::~LuaManager() {
  LiveManagers& live = liveManagers();
  std::lock_guard guard(live.mutex);
  live.all.erase(std::remove(live.all.begin(), live.all.end(), this), live.all.end());
}

namespace {
int allThreads() {
  LiveManagers& live = liveManagers();
  std::lock_guard guard(live.mutex);
  int n = 0;
  for (const LuaManager* m : live.all) n += m->totalThreads;
  return n;
}
bool anyTerminating() {
  LiveManagers& live = liveManagers();
  std::lock_guard guard(live.mutex);
  for (const LuaManager* m : live.all)
    if (m->isLuaTerminating) return true;
  return false;
}
rt::Dynamic lastDefaultHandler() {
  LiveManagers& live = liveManagers();
  std::lock_guard guard(live.mutex);
  return live.lastDefaultHandler;
}
std::vector<std::shared_ptr<LuaStage>> wrappedStages() {
  std::vector<std::shared_ptr<LuaStage>> out;
  for (const auto& [stage, wrapper] : LuaManager::luaStages()) out.push_back(wrapper);
  return out;
}
}  // namespace

std::shared_ptr<nme::display::Stage> LuaManager::mainStage() {
  auto root = nme::Lib::get_current();
  return root ? root->get_stage() : nullptr;
}

std::vector<rt::Dynamic> LuaManager::get_luaInstanceUnhandledExceptions() {
  std::lock_guard guard(handlersMutex());
  return handlers();
}

void LuaManager::set_luaInstanceUnhandledExceptions(const std::vector<rt::Dynamic>& list) {
  std::lock_guard guard(handlersMutex());
  handlers() = list;
}

rt::Dynamic LuaManager::stageDispatcher() {
  static const rt::Dynamic dispatcher = rt::makeFunction(
      [](rt::DynamicArgs a) {
        for (const rt::Dynamic& handler : get_luaInstanceUnhandledExceptions())
          if (handler.isFunction()) handler(rt::arg(a, 0), rt::arg(a, 1));
        return rt::Dynamic();
      },
      2);
  return dispatcher;
}

LuaInstancePtr LuaManager::makeLuaInstance(const rt::Dynamic& owner, const std::string& name,
                                           const std::shared_ptr<LuaStage>& luaStage, const rt::Dynamic& webClient,
                                           const rt::Dynamic& logLua, const rt::Dynamic& luaExit,
                                           const rt::Dynamic& luaProject) {
  if (isLuaTerminating) return nullptr;
  Held held;
  LuaInstancePtr record = LuaInstance::make(selfPtr());
  record->owner = owner.isArray() ? owner : rt::Dynamic();
  record->name = name;
  record->luaStage = luaStage;
  record->webClient = isWebServerClient(webClient) ? webClient : rt::Dynamic();
  record->set_logLua(logLua);
  record->luaExit = luaExit;
  record->luaProject = luaProject;
  record->thread = declare::LuaThread::current();
  {
    std::lock_guard guard(handlersMutex());
    handlers().push_back(record->onUnhandledException);
  }
  if (auto real = luaStage ? luaStage->realStage() : nullptr) real->onUnhandledException = stageDispatcher();
  nme::events::EventDispatcher::addInstance(record->self());
  if (rt::Array* list = record->owner.asArray()) list->push(record->self());
  // The 3D engine runs on the main thread for the session made there: its
  // warnings go where the session's own lines go (its console), in the
  // words and with the position the program's log gives them.
  if (rt::isMainThread() && logLua.isFunction() && record->webClient.isNull()) {
    std::weak_ptr<LuaInstance> weak = record;
    q3d::debug::Debug::setConsole(record.get(), [weak](const rt::Dynamic& line, const rt::PosInfos& pos) {
      if (auto r = weak.lock()) r->log(env::Env::logLine(line, pos), 0);
    });
  }
  return record;
}

// ---- starting

void LuaManager::runLuaInstance(const std::string& script, const LuaInstancePtr& record) {
  if (isLuaTerminating || !record) return;
  bool has3D = false;
  {
    Held held;
    record->lua = LuaLib::create(record->onError);
    std::function<bool()> stop = watchdog;
    auto after = watchdogAfter;
    if (record->deadline) {
      auto deadline = *record->deadline;
      std::weak_ptr<LuaInstance> weak = record;
      stop = [stop, deadline, weak] {
        if (std::chrono::steady_clock::now() >= deadline) {
          if (auto r = weak.lock()) r->deadlinePassed = true;
          return true;
        }
        return stop && stop();
      };
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      after = std::clamp(left, std::chrono::milliseconds(0), after);
    }
    if (stop) record->lua->setWatchdog(after, stop);
    if (record->memoryLimit) record->lua->setMemoryLimit(record->memoryLimit);
    record->lua->loadLibs(STANDARD_LIBRARIES);
    // Lib's tables are built when the script first reads each: a page
    // mostly reads one of them.
    std::vector<native::lua::LazyFields::Field> fields;
    for (auto& [name, build] : DefaultLuaVars::libFields(selfPtr(), record)) {
      if (name == "Q3D") has3D = true;
      fields.push_back({std::move(name), std::move(build)});
    }
    record->lua->setVars(
        rt::makeRecord({{"Lib", rt::Dynamic::fromObject(std::make_shared<native::lua::LazyFields>(std::move(fields)))}}));
    // A stop that came before the engine was there ends it now; one after
    // this finds the engine.
    if (record->stopped) record->lua->terminate();
  }
  if (isLuaTerminating) return;
  record->lua->execute(has3D ? preludeWith3D() : std::string(PRELUDE), rt::Dynamic("system"));
  if (isLuaTerminating) return;
  record->lua->execute(script, rt::Dynamic(record->name));
}

void LuaManager::stopLuaInstance(const LuaInstancePtr& record) {
  if (!record) return;
  record->stopped = true;
  interruptLuaInstance(record);
}

void LuaManager::interruptLuaInstance(const LuaInstancePtr& record) {
  if (!record) return;
  // What the code waits in, which no stop of the engine reaches: a read
  // from a peer that says nothing, a long statement. Its sockets stay the
  // session's, closed at its end. Ended first, without the manager's lock:
  // whoever holds that lock may wait for the statement's database.
  // (The copies are held while walked: each is the only owner of its list.)
  const rt::Dynamic sockets = record->get_sockets();
  if (const rt::Array* list = sockets.asArray())
    for (const rt::Dynamic& s : list->items) guarded("", [&] { rt::Reflect::field(s, "shutdown")(true, true); });
  const rt::Dynamic connections = record->get_openedConnections();
  if (const rt::Array* list = connections.asArray())
    for (const rt::Dynamic& c : list->items)
      if (auto connection = c.as<db::SqliteConnection>()) guarded("", [&] { connection->interrupt(); });
  Held held;
  if (record->lua) record->lua->terminate();
}

// ---- ending

void LuaManager::terminateLuaInstance(const LuaInstancePtr& record) {
  if (!record) return;
  for (const LuaInstancePtr& child : record->beginEnd()) terminateLuaInstance(child);
  {
    Held held;
    if (rt::Array* list = record->owner.asArray()) list->remove(record->self());
    q3d::debug::Debug::clearConsole(record.get());
    record->set_logLua(rt::Dynamic());
    guarded("", [&] {
      clearLuaInstanceEvents(record);
      if (record->lua) record->lua->terminate();
    });
    if (record->get_threadOwner() && record->thread) record->thread->sendMessage(rt::Dynamic());
    for (const rt::Dynamic& sound : record->releaseSounds())
      guarded("Close sound error: ", [&] { rt::Reflect::field(sound, "close")(); });
    for (const rt::Dynamic& timer : record->releaseTimers()) {
      guarded("", [&] {
        auto t = timer.as<nme::utils::Timer>();
        if (!t) return;
        t->__onTimerStart = rt::Dynamic();
        t->__onTimerStop = rt::Dynamic();
        t->stop();
      });
    }
  }
  // The servers the session started stop with it; this may wait a moment
  // for a server that is still binding, so it runs without the lock.
  for (const rt::Dynamic& stop : record->releaseServers()) guarded("WebServer error: ", [&] { stop(); });
  // The pause between shutting sockets down and closing them is taken
  // without the lock: other threads go on making and ending sessions.
  releaseSockets(record);
  Held held;
  for (const rt::Dynamic& connection : record->takeConnections())
    guarded("Closing a database of the program: ", [&] { rt::Reflect::field(connection, "close")(); });
  releaseFonts(record);
}

void LuaManager::releaseSockets(const LuaInstancePtr& record) {
  std::vector<rt::Dynamic> sockets = record->releaseSockets();
  if (sockets.empty()) return;
  for (const rt::Dynamic& s : sockets) {
    try { rt::Reflect::field(s, "shutdown")(true, true); fprintf(stderr,"DBG shut ok\n"); } catch (const std::exception& e) { fprintf(stderr, "DBG shut %s\n", rt::errorValue(e).toString().c_str()); }
    // The session has let them go: their hooks, which name it, go now.
    guarded("", [&] {
      rt::Reflect::setField(s, "__onConnectSocket", rt::Dynamic());
      rt::Reflect::setField(s, "__onCloseSocket", rt::Dynamic());
    });
  }
  SocketCloser::get().add(std::move(sockets));
}

namespace {

void SocketCloser::close(std::vector<rt::Dynamic>& sockets) {
  for (const rt::Dynamic& s : sockets) guarded("", [&] { rt::Reflect::field(s, "close")(); });
}

}  // namespace

void LuaManager::releaseFonts(const LuaInstancePtr& record) {
  std::vector<rt::Dynamic> unused;
  {
    std::lock_guard guard(fontsMutex_);
    for (Font& f : fonts_) {
      auto& sessions = f.luaSessions;
      auto it = std::find(sessions.begin(), sessions.end(), record);
      if (it != sessions.end()) sessions.erase(it);
      if (sessions.empty()) unused.push_back(f.font);
    }
  }
  for (const rt::Dynamic& font : unused)
    if (auto f = font.as<nme::text::Font>()) nme::text::Font::unregisterFontData(f);
}

void LuaManager::clearLuaInstanceEvents(const LuaInstancePtr& record) {
  if (!record) return;
  {
    std::lock_guard guard(handlersMutex());
    removeFirst(handlers(), record->onUnhandledException);
  }
  rt::Dynamic self = record->self();
  nme::events::EventDispatcher::removeInstance(self);
  while (auto dispatcher = record->takeLastDispatcher()) dispatcher->removeAllEvents(true, self);
}

void LuaManager::initializeTerminate() {
  set_luaInstanceUnhandledExceptions({});
  for (const rt::Dynamic* owner : {&luaWebSessions, &luaSessions}) {
    while (true) {
      rt::Dynamic first;
      {
        Held held;
        rt::Array* list = owner->asArray();
        if (!list || list->items.empty()) break;
        first = list->items.front();
      }
      auto record = first.as<LuaInstance>();
      terminateLuaInstance(record);
      // A record that termination could not take out must not stall the loop.
      Held held;
      if (rt::Array* list = owner->asArray()) list->remove(first);
    }
  }
  guarded("", [] {
    if (auto service = WebService::installed()) service->stopAll();
  });
  guarded("", [] { nme::net::URLLoader::closeAll(); });
  guarded("", [] { nme::media::SoundChannel::stopAll(); });
  releaseAll(LuaView3D::view3DList(), [](LuaView3D& v) { v.dispose(); });
  releaseAll(LuaStereoView3D::viewStereo3DList(), [](LuaStereoView3D& v) { v.dispose(); });
  releaseAll(LuaAccelerometer::accelerometerList(), [](LuaAccelerometer& s) { s.removeInterval(); });
  releaseAll(LuaGeolocation::geolocationList(), [](LuaGeolocation& s) { s.removeInterval(); });
  auto stage = mainStage();
  if (stage) releaseStageContexts(*stage);
  guarded("", [] {
    net::Http::setProxy(std::nullopt);
    extension::webview::WebView::set("onClose", rt::Dynamic());
    extension::webview::WebView::set("onURLChanging", rt::Dynamic());
  });
  // Secondary windows: every wrapped stage but the main one is closed.
  if (stage) luaStages().erase(stage.get());
  auto stages = luaStages();
  for (auto& [key, luaStage] : stages) {
    guarded("", [&] {
      luaStage->removeAllEvents(true, rt::Dynamic());
      if (auto real = luaStage->realStage()) releaseStageContexts(*real);
      luaStage->get_window()->close();
    });
    luaStages().erase(key);  // also when its window was gone already
  }
  if (currentStage) {
    if (nme::display::Graphics* g = currentStage->nmeGraphics()) g->clear();
    currentStage->removeChildren();
    currentStage = nullptr;
  }
}

void LuaManager::dispose(const rt::Dynamic& callback) {
  if (isLuaTerminating.exchange(true)) return;
  // Stages, windows and display objects live on the main thread.
  if (!rt::isMainThread()) {
    auto self = selfPtr();
    nme::Lib::postUICallback([self, callback] { self->finishDispose(callback); });
    return;
  }
  finishDispose(callback);
}

void LuaManager::finishDispose(const rt::Dynamic& callback) {
  try {
    initializeTerminate();
  } catch (const std::exception& e) {
    QN_TRACE(rt::errorValue(e));
  }
  auto self = selfPtr();
  auto finish = [self, callback] {
    self->isLuaTerminating = false;
    self->totalThreads = 0;
    q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH = false;
    // Statics the scripts set by name take their earlier values again.
    guarded("", [] { rt::StaticJournal::restoreAll(); });
    if (auto stage = mainStage()) stage->onUnhandledException = self->defaultUnhandledException;
    if (callback.isFunction()) callback();
  };
  auto stage = mainStage();
  if (!stage) {
    // No loop to wait on: threads get their grace period here.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(threadGraceSeconds);
    {
      rt::Waiting waiting;  // the threads may need the turn to end
      rt::mayBlock();
      while (totalThreads > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (totalThreads > 0) abandonThreads();
    finish();
    return;
  }
  // The frame listener: one frame to see that no thread runs, the next to finish.
  struct Wait {
    // Threads run in real time, whatever clock the loop keeps.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool allEnded = false;
    rt::Dynamic listener;
  };
  // The wait and its listener hold each other until the last frame.
  auto wait = std::make_shared<Wait>();
  std::weak_ptr<nme::display::Stage> weakStage = stage;
  wait->listener = nme::events::EventDispatcher::makeListener([self, wait, weakStage, finish](nme::events::Event&) {
    Wait* w = wait.get();
    if (!w->allEnded) {
      if (self->totalThreads > 0) {
        std::chrono::duration<double> waited = std::chrono::steady_clock::now() - w->started;
        if (waited.count() < self->threadGraceSeconds) return;
        self->abandonThreads();
      }
      w->allEnded = true;
      return;
    }
    if (auto s = weakStage.lock()) s->removeEventListener(nme::events::Event::ENTER_FRAME, w->listener);
    w->listener = rt::Dynamic();  // the dispatch holds the function while it runs
    finish();
  });
  stage->addEventListener(nme::events::Event::ENTER_FRAME, wait->listener);
}

// ---- Lua threads

LuaManager::ThreadTicket LuaManager::threadCreating(const LuaInstancePtr& parent, const std::string& name) {
  auto ticket = std::make_shared<RunningThread>();
  ticket->name = name;
  ticket->parent = parent;
  ticket->console = parent ? parent->lastLog() : rt::Dynamic();
  std::lock_guard guard(threadsMutex_);
  running_.push_back(ticket);
  ++totalThreads;
  return ticket;
}

bool LuaManager::threadStarted(const ThreadTicket& ticket, const LuaInstancePtr& child) {
  Held held;
  const LuaInstancePtr& parent = ticket->parent;
  child->set_threadOwner(parent);
  if (!parent || !parent->addThread(child)) return false;
  ticket->child = child;
  return true;
}

void LuaManager::threadEnded(const ThreadTicket& ticket) {
  // The ticket lives on until the main thread lets go of it; the session it
  // names does not: the thread's own end frees it (and closes its engine)
  // at once. Let go of outside the locks.
  LuaInstancePtr child;
  Held held;
  if (ticket->parent && ticket->child) ticket->parent->removeThread(ticket->child.get());
  child = std::move(ticket->child);
  std::lock_guard guard(threadsMutex_);
  auto it = std::find(running_.begin(), running_.end(), ticket);
  // A thread left behind by a past disposal is no longer counted.
  if (it == running_.end()) {
    --leftBehind_;
    return;
  }
  running_.erase(it);
  --totalThreads;
}

int LuaManager::threadsLeftBehind() const {
  std::lock_guard guard(threadsMutex_);
  return leftBehind_;
}

void LuaManager::abandonThreads() {
  std::vector<ThreadTicket> stuck;
  {
    std::lock_guard guard(threadsMutex_);
    stuck.swap(running_);
    leftBehind_ += static_cast<int>(stuck.size());
    totalThreads = 0;
  }
  for (const ThreadTicket& t : stuck) {
    std::string message = "Lua thread \"" + t->name + "\" did not end in time and was left behind";
    QN_TRACE(message);
    guarded("", [&] {
      if (t->console.isFunction()) t->console(message, 1);
    });
  }
}

// ---- the rest of the record's services

void LuaManager::webError(const LuaInstancePtr& record, int code, const std::string& text, const rt::Dynamic& body) {
  if (!record || !isWebServerClient(record->webClient)) return;
  rt::Reflect::field(record->webClient, "setError")(code, text, body);
}

bool LuaManager::isWebServerClient(const rt::Dynamic& value) {
  auto service = WebService::installed();
  return service && service->isClient(value);
}

bool LuaManager::sameThread(const rt::Dynamic& a, const rt::Dynamic& b) {
  auto x = a.as<declare::LuaThread>();
  auto y = b.as<declare::LuaThread>();
  if (!x || !y) return false;
  try {
    return x->equals(y);
  } catch (const rt::Error&) {
    return false;  // a handle that wraps no thread
  }
}

bool LuaManager::isFontRegistered(const rt::Dynamic& font) const { return !getRegisteredFont(font).isNull(); }

rt::Dynamic LuaManager::getRegisteredFont(const rt::Dynamic& font) const {
  std::string key = fontKey(font);
  if (key.empty()) return rt::Dynamic();
  std::lock_guard guard(fontsMutex_);
  for (const Font& f : fonts_) {
    if (fontKey(f.font) != key) continue;
    std::vector<rt::Dynamic> sessions;
    for (const auto& s : f.luaSessions) sessions.push_back(rt::Dynamic::fromObject(s));
    return rt::makeRecord({{"font", f.font}, {"luaSessions", rt::makeArray(std::move(sessions))}});
  }
  return rt::Dynamic();
}

void LuaManager::registerSessionFont(const LuaInstancePtr& record, const rt::Dynamic& font, const rt::Dynamic& data) {
  auto platformFont = font.as<nme::text::Font>();
  if (!platformFont) rt::throwNullReference();
  std::string key = fontKey(font);
  auto find = [&] {
    return std::find_if(fonts_.begin(), fonts_.end(), [&](const Font& f) { return fontKey(f.font) == key; });
  };
  {
    std::lock_guard guard(fontsMutex_);
    if (find() == fonts_.end()) fonts_.push_back(Font{font, {}});
  }
  nme::text::Font::registerFontData(platformFont, std::dynamic_pointer_cast<rt::Bytes>(data.as<nme::utils::ByteArray>()));
  key = fontKey(font);  // the platform names the font after its data
  std::lock_guard guard(fontsMutex_);
  auto it = find();
  if (it == fonts_.end()) return;
  if (std::find(it->luaSessions.begin(), it->luaSessions.end(), record) == it->luaSessions.end())
    it->luaSessions.push_back(record);
  // A font made before its data was read had another name: its record
  // joins the one of the same font registered before.
  for (auto other = std::next(it); other != fonts_.end();)
    other = fontKey(other->font) == key && other->luaSessions.empty() ? fonts_.erase(other) : std::next(other);
}

void LuaManager::unregisterSessionFont(const LuaInstancePtr& record, const rt::Dynamic& font) {
  auto platformFont = font.as<nme::text::Font>();
  if (!platformFont) rt::throwNullReference();
  std::string key = fontKey(font);
  auto find = [&] {
    return std::find_if(fonts_.begin(), fonts_.end(), [&](const Font& f) { return fontKey(f.font) == key; });
  };
  bool listed = false;
  {
    std::lock_guard guard(fontsMutex_);
    auto it = find();
    if (it != fonts_.end()) {
      listed = true;
      auto& sessions = it->luaSessions;
      auto mine = std::find(sessions.begin(), sessions.end(), record);
      if (mine != sessions.end()) sessions.erase(mine);
      if (!sessions.empty()) return;  // still used by another session
    }
  }
  nme::text::Font::unregisterFontData(platformFont);
  if (!listed) return;
  std::lock_guard guard(fontsMutex_);
  auto it = find();
  if (it != fonts_.end() && it->luaSessions.empty()) fonts_.erase(it);
}

rt::Dynamic LuaManager::get_fonts() const {
  std::vector<rt::Dynamic> out;
  std::vector<rt::Dynamic> fonts;
  {
    std::lock_guard guard(fontsMutex_);
    for (const Font& f : fonts_) fonts.push_back(f.font);
  }
  for (const rt::Dynamic& f : fonts) out.push_back(getRegisteredFont(f));
  return rt::makeArray(std::move(out));
}

void LuaManager::set_fonts(const rt::Dynamic& list) {
  std::vector<Font> fonts;
  if (rt::Array* a = list.asArray()) {
    for (const rt::Dynamic& item : a->items) {
      Font f{rt::Reflect::field(item, "font"), {}};
      if (rt::Array* s = rt::Reflect::field(item, "luaSessions").asArray())
        for (const rt::Dynamic& r : s->items)
          if (auto record = r.as<LuaInstance>()) f.luaSessions.push_back(record);
      fonts.push_back(std::move(f));
    }
  }
  std::lock_guard guard(fontsMutex_);
  fonts_ = std::move(fonts);
}

QN_REGISTER_CLASS(LuaManager, "hlua.LuaManager", rt::Object) {
  c.ctor<>();
  c.field("currentStage", &LuaManager::currentStage);
  c.prop("fonts", &LuaManager::get_fonts, &LuaManager::set_fonts);
  c.field("totalThreads", &LuaManager::totalThreads);
  c.field("isLuaTerminating", &LuaManager::isLuaTerminating);
  c.field("defaultUnhandledException", &LuaManager::defaultUnhandledException);
  // The same three program-wide: over every live manager.
  c.staticProp("totalThreads", &allThreads);
  c.staticProp("isLuaTerminating", &anyTerminating);
  c.staticProp("defaultUnhandledException", &lastDefaultHandler);
  c.staticProp("luaStages", &wrappedStages);
  // The queue is a typed one of the thread runtime: by name it shows as its
  // three operations over the manager's queue.
  c.propFn("logger", [](rt::Object* o) {
    std::shared_ptr<sys::thread::Deque<rt::Dynamic>> q = static_cast<LuaManager*>(o)->logger;
    if (!q) return rt::Dynamic();
    return rt::makeRecord({
        {"add", rt::makeFunction([q](rt::DynamicArgs a) { q->add(rt::arg(a, 0)); return rt::Dynamic(); }, 1)},
        {"push", rt::makeFunction([q](rt::DynamicArgs a) { q->push(rt::arg(a, 0)); return rt::Dynamic(); }, 1)},
        {"pop", rt::makeFunction([q](rt::DynamicArgs a) { return q->pop(rt::arg(a, 0).asBool()).value_or(rt::Dynamic()); }, 1)},
    });
  });
  c.methodFn("makeLuaInstance", 7, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    return rt::Dynamic::fromObject(static_cast<LuaManager*>(o)->makeLuaInstance(
        rt::arg(a, 0), rt::argOr<std::string>(a, 1, ""), rt::arg(a, 2).as<LuaStage>(), rt::arg(a, 3), rt::arg(a, 4),
        rt::arg(a, 5), rt::arg(a, 6)));
  });
  c.method("runLuaInstance", &LuaManager::runLuaInstance);
  c.method("terminateLuaInstance", &LuaManager::terminateLuaInstance);
  c.method("initializeTerminate", &LuaManager::initializeTerminate);
  c.method("dispose", &LuaManager::dispose);
  c.method("clearLuaInstanceEvents", &LuaManager::clearLuaInstanceEvents);
  c.method("webError", &LuaManager::webError);
  c.method("isFontRegistered", &LuaManager::isFontRegistered);
  c.method("getRegisteredFont", &LuaManager::getRegisteredFont);
  c.staticMethod("sameThread", &LuaManager::sameThread);
  c.staticField("lock", &LuaManager::lock);
  c.staticField("luaSessions", &LuaManager::luaSessions);
  c.staticField("luaWebSessions", &LuaManager::luaWebSessions);
  c.staticProp("luaInstanceUnhandledExceptions", &LuaManager::get_luaInstanceUnhandledExceptions,
               &LuaManager::set_luaInstanceUnhandledExceptions);
}

}  // namespace hlua
