/*
 * Runs Lua code for the program and turns its failures into program errors. The ways in make an
 * Entry and work inside protect; chunks and function calls share callLua, which converts the
 * result and passes any error text to reportError. That throws to a waiting caller in the same
 * engine or goes on to the error handler. block and objectsNowShared may run on other threads, so
 * they leave flags or a hook for the engine's own thread to act on.
 */
#include "native/lua/LuaEngine.h"


#include "native/lua/LazyTable.h"
#include "native/lua/LuaBridge.h"
#include "native/lua/SmallBlocks.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Turn.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "sys/thread/Thread.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace native::lua {
namespace {

lua_CFunction libraryOpener(const std::string& name) {
  static const struct {
    const char* name;
    lua_CFunction open;
  } libraries[] = {
      {"base", luaopen_base},     {"coroutine", luaopen_coroutine}, {"debug", luaopen_debug},
      {"io", luaopen_io},         {"math", luaopen_math},           {"os", luaopen_os},
      {"package", luaopen_package}, {"string", luaopen_string},     {"table", luaopen_table},
      {"bit32", luaopen_bit32},
  };
  for (const auto& lib : libraries)
    if (name == lib.name) return lib.open;
  return nullptr;
}

// The search paths of require keep no entry relative to the working
// directory: which directory that is depends on how the program was started.
std::string withoutRelativeEntries(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  // In "./?.lua;/a/?.lua" the first entry ends at 7 and is dropped, the second runs from 8 to 16
  // and is kept, and start becomes 17, past the size, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view entry = path.substr(start, end - start);
    if (!entry.empty() && entry.substr(0, 2) != "./") {
      if (!out.empty()) out += ';';
      out += entry;
    }
    start = end + 1;
  }
  return out;
}

void pinSearchPaths(lua_State* L, int package) {
  CollectorPause pause(L);
  for (const char* field : {"path", "cpath"}) {
    lua_getfield(L, package, field);
    size_t length = 0;
    const char* value = lua_tolstring(L, -1, &length);
    std::string pinned = value ? withoutRelativeEntries(std::string_view(value, length)) : std::string();
    lua_pop(L, 1);
    lua_pushlstring(L, pinned.data(), pinned.size());
    lua_setfield(L, package, field);
  }
}

}  // namespace

namespace {

// The engines alive, for the mark they take when objects become shared.
struct LiveEngines {
  std::mutex mutex;
  std::vector<Engine*> engines;
};
LiveEngines& live() {
  static auto* all = new LiveEngines;  // engines may end after static destruction
  return *all;
}
const bool hooked = (rt::setObjectsSharedHook(&Engine::objectsNowShared), true);

}  // namespace

OtherThread::OtherThread()
    : rt::Error(rt::SCRIPT_FUNCTION_ELSEWHERE) {}

ThreadEnded::ThreadEnded() : OtherThread(rt::SCRIPT_FUNCTION_ENDED) {}

thread_local std::size_t Engine::Entry::entries = 0;
thread_local std::uint64_t Engine::Entry::owedLevels = 0;
thread_local Engine* Engine::Entry::engineAt[Engine::Entry::MAX_LEVELS] = {};

void Engine::Entry::payTurnOwed() {
  const std::size_t level = entries;
  if (level == 0 || level >= MAX_LEVELS) return;
  // Each entry level has its own bit: level 3 uses the mask 8. Clearing it before the turn is
  // given means one debt is paid once.
  const std::uint64_t bit = std::uint64_t(1) << level;
  if (!(owedLevels & bit)) return;
  owedLevels &= ~bit;
  rt::Turn::give();
}

void Engine::objectsNowShared() {
  std::lock_guard lock(live().mutex);
  for (Engine* e : live().engines) e->needAttention();
}

std::size_t Engine::liveCount() {
  std::lock_guard lock(live().mutex);
  return live().engines.size();
}

Engine::Engine(Private, Callbacks callbacks)
    : callbacks_(std::move(callbacks)), blocks_(std::make_unique<SmallBlocks>()) {
  (void)hooked;
  L_ = lua_newstate(Bridge::allocator(), this);
  if (!L_) throw rt::Error("Cannot create a Lua engine");
  lua_gc(L_, LUA_GCSTOP, 0);
  Bridge::setUp(L_);
  std::lock_guard lock(live().mutex);
  live().engines.push_back(this);
  // Tested after joining the list and under its lock: an engine made too late for objectsNowShared
  // to find it marks itself.
  if (rt::objectsShared.load()) needAttention();
}

Engine::~Engine() {
  {
    std::lock_guard lock(live().mutex);
    std::erase(live().engines, this);
  }
  {
    std::lock_guard lock(runMutex_);
    // block tests closing_ under the same lock before it touches L_, so once this is set it leaves
    // the Lua state alone.
    closing_ = true;
    needAttention();
  }
  lua_close(L_);
}

std::shared_ptr<Engine> Engine::create(Callbacks callbacks) {
  return std::make_shared<Engine>(Private{}, std::move(callbacks));
}

std::shared_ptr<Engine> Engine::of(const rt::Dynamic& handle) {
  auto e = handle.as<Engine>();
  if (!e) throw rt::Error("Invalid Lua engine");
  return e;
}

std::string Engine::version() { return LUA_RELEASE; }

void Engine::openLibraries(const std::vector<std::string>& names) {
  // Every name is checked before Lua is entered, so an unknown one leaves no library opened, and
  // libraryOpener cannot return null below.
  for (const std::string& name : names)
    if (!libraryOpener(name)) throw rt::Error("Unknown Lua library: " + name);
  Entry entry(*this);
  reportError(protect([&](lua_State* L) {
    for (const std::string& name : names) {
      // The call leaves the module on top of the stack, where pinSearchPaths finds it; the last
      // argument also makes it a global.
      luaL_requiref(L, name == "base" ? "_G" : name.c_str(), libraryOpener(name), 1);
      if (name == "package") pinSearchPaths(L, lua_gettop(L));
      lua_pop(L, 1);
    }
  }));
}

void Engine::loadContext(const rt::Dynamic& vars) {
  if (vars.isNull()) return;
  Entry entry(*this);
  reportError(protect([&](lua_State* L) {
    CollectorPause pause(L);  // the list of field names lives across the pushes
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    int globals = lua_gettop(L);
    if (const rt::Record* r = vars.asRecord()) {
      for (const auto& field : r->entries()) {
        lua_pushlstring(L, field.first.data(), field.first.size());
        if (auto fields = field.second.as<LazyFields>())
          lazy::push(*this, L, fields);
        else
          Bridge::push(*this, L, field.second);
        lua_rawset(L, globals);
      }
    } else {
      for (const std::string& name : rt::Reflect::fields(vars)) {
        lua_pushlstring(L, name.data(), name.size());
        Bridge::push(*this, L, rt::Reflect::field(vars, name));
        lua_rawset(L, globals);
      }
    }
  }));
}

// Calls the function that pushFunction leaves on the stack. A result that
// has no program form (nested too deeply) ends the call like a Lua error.
template <class F>
rt::Dynamic Engine::callLua(F&& pushFunction, const rt::Dynamic& args) {
  Entry entry(*this);
  if (!collectorStarted_) {
    collectorStarted_ = true;
    lua_gc(L_, LUA_GCRESTART, 0);
  }
  rt::Dynamic result;
  std::optional<std::string> unreadable;
  std::optional<std::string> error = protect([&](lua_State* L) {
    pushFunction(L);
    int n = Bridge::pushArguments(*this, L, args);
    lua_call(L, n, 1);
    // The exception is caught before it could pass through Lua's frames, and its text is reported
    // after protect returns.
    try {
      result = Bridge::toDynamic(*this, L, -1);
    } catch (const std::exception& e) {
      unreadable = e.what();
    }
  });
  // Called on success too, since reportError also clears lastRaised_. When the error handler
  // returns normally, result is still null.
  reportError(error ? error : unreadable);
  return result;
}

namespace {

// The compiled form of chunks run lately, by name and text: the prelude
// and a page run in every session of theirs are parsed once. Lua 5.2 does
// not check precompiled chunks, so only what this cache took from Lua's own
// compiler is ever loaded as one; scripts can load text only.
class CompiledChunks {
 public:
  static CompiledChunks& instance() {
    static CompiledChunks* chunks = new CompiledChunks();  // used by engines that end at exit
    return *chunks;
  }
  // The zero byte keeps name "ab" with text "c" apart from name "a" with text "bc".
  static std::string key(std::string_view text, const std::string& name) {
    std::string k;
    k.reserve(name.size() + 1 + text.size());
    k.append(name).push_back('\0');
    k.append(text);
    return k;
  }
  // The shared pointer keeps the compiled form alive for a caller that is loading it while keep
  // clears the map.
  std::shared_ptr<const std::string> find(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = chunks_.find(key);
    return it == chunks_.end() ? nullptr : it->second;
  }
  void keep(std::string key, std::string compiled) {
    // The key counts name and text together. A chunk without a name is named after its text, so
    // the key holds it twice: 131071 bytes give 262143 and are kept, 131072 give 262145 and are
    // not.
    if (key.size() > MAX_TEXT) return;
    std::lock_guard lock(mutex_);
    if (bytes_ + key.size() + compiled.size() > MAX_BYTES) {
      chunks_.clear();
      bytes_ = 0;
    }
    bytes_ += key.size() + compiled.size();
    chunks_[std::move(key)] = std::make_shared<const std::string>(std::move(compiled));
  }
  static constexpr std::size_t MAX_TEXT = 256 << 10;

 private:
  static constexpr std::size_t MAX_BYTES = 16 << 20;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> chunks_;
  std::size_t bytes_ = 0;
};

// Lua's writer: nothing may leave it by an exception.
int appendChunk(lua_State*, const void* data, size_t size, void* out) noexcept {
  try {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
  } catch (...) {
    return 1;
  }
}

}  // namespace

rt::Dynamic Engine::execute(std::string_view text, const rt::Dynamic& chunkName) {
  // Without a name Lua names the chunk after its text, as luaL_loadstring does.
  std::string name = chunkName.isNull() ? std::string(text) : chunkName.toString();
  CompiledChunks& chunks = CompiledChunks::instance();
  const bool cacheable = text.size() <= CompiledChunks::MAX_TEXT;
  std::string key = cacheable ? CompiledChunks::key(text, name) : std::string();
  std::shared_ptr<const std::string> compiled = cacheable ? chunks.find(key) : nullptr;
  std::string dumped;
  bool fresh = false;
  rt::Dynamic result = callLua(
      [&](lua_State* L) {
        if (compiled) {
          if (luaL_loadbufferx(L, compiled->data(), compiled->size(), name.c_str(), "b") != LUA_OK) lua_error(L);
          return;
        }
        if (luaL_loadbufferx(L, text.data(), text.size(), name.c_str(), "t") != LUA_OK) lua_error(L);
        // lua_dump leaves the function on the stack for the call. If the dump fails, the chunk
        // still runs and is just not cached.
        fresh = cacheable && lua_dump(L, &appendChunk, &dumped) == 0;
      },
      rt::Dynamic());
  // Reached also after an error that the handler took, so a chunk that compiled but failed while
  // running is kept; an exception from callLua skips this.
  if (fresh) chunks.keep(std::move(key), std::move(dumped));
  return result;
}

rt::Dynamic Engine::callGlobal(std::string_view name, const rt::Dynamic& args) {
  return callLua(
      [&](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        lua_pushlstring(L, name.data(), name.size());
        // The whole name is one key, so "a.b" does not reach into a table. A missing function is
        // nil and fails in lua_call as a Lua error.
        lua_gettable(L, -2);
        lua_remove(L, -2);
      },
      args);
}

rt::Dynamic Engine::callReference(const rt::Dynamic& reference, const rt::Dynamic& args) {
  auto ref = reference.as<FunctionRef>();
  // Ids are counted per engine, so the same number in another engine could name a different
  // function.
  if (!ref || ref->engine.lock().get() != this) throw rt::Error("Invalid Lua function reference");
  return callLua(
      [&](lua_State* L) {
        if (!Bridge::pushFunctions(L)) throw rt::Error("Invalid Lua function reference");
        lua_rawgeti(L, -1, ref->id);
        lua_remove(L, -2);
      },
      args);
}

void Engine::reportError(const std::optional<std::string>& text) {
  // Taken on every call, so a value kept from one failure cannot be attached to a later one.
  std::shared_ptr<FunctionRef> raised = std::move(lastRaised_);
  if (!text) return;
  // A depth above 1 means an outer call is waiting: a script (1) calls a program function that
  // uses callGlobal (2), whose error belongs to that script.
  if (depth_ > 1 && !blocked_) throw CallbackError(*text, std::move(raised));
  failWithLuaError(*text);
}

void Engine::failWithLuaError(const std::string& text) {
  if (blocked_) throw rt::Error(TERMINATED);
  rt::Dynamic handler = callbacks_.errorHandler;
  if (!handler.isFunction()) throw rt::Error(text);
  handler(text);
}

void Engine::block() {
  blocked_ = true;
  needAttention();
  // Declared outside the locked scope, so the callbacks it takes over are destroyed after
  // runMutex_ is free.
  Callbacks dropped;
  {
    std::lock_guard lock(runMutex_);
    if (closing_) return;
    // lua_sethook may be called from another thread (it is signal-safe); the
    // count hook installed at creation covers coroutines as well.
    lua_sethook(L_, &Bridge::hook, LUA_MASKCOUNT, 1);
    // With a runner the callbacks stay, since that thread may be using them, and it is interrupted
    // once however often block is called.
    if (runner_) {
      if (!interruptedRunner_) {
        interruptedRunner_ = true;
        runner_->interrupt();
      }
    } else {
      dropped = std::move(callbacks_);
    }
  }
}

void Engine::setWatchdog(std::chrono::milliseconds after, std::function<bool()> stop) {
  watchAfter_ = after;
  watchdog_ = std::move(stop);
}

bool Engine::watchdogSaysStop() {
  // The hook raises a Lua error after this returns: nothing here may be
  // left alive across it, so all C++ work ends in this frame.
  try {
    auto now = Clock::now();
    if (depth_ == 0 || now < nextWatch_) return false;
    // Moved on before the question, so even a question that throws is not repeated until
    // WATCH_REPEAT has passed. An empty watchdog_ throws when called and so counts as false.
    nextWatch_ = now + WATCH_REPEAT;
    return watchdog_();
  } catch (...) {
    return false;
  }
}

void Engine::raiseError(std::string message) {
  if (relayDepth_ > 0) {
    pendingError_ = std::move(message);
    return;
  }
  if (blocked_ || closing_) return;
  failWithLuaError(message);
}

void Engine::releaseFunction(int id) {
  std::lock_guard lock(releasedMutex_);
  // Only queues the id: the Lua table is changed later, by drainReleasedFunctions, not by the code
  // that drops the reference.
  releasedFunctions_.push_back(id);
}

void Engine::drainReleasedFunctions() {
  std::vector<int> ids;
  {
    std::lock_guard lock(releasedMutex_);
    if (releasedFunctions_.empty()) return;
    // The swap keeps the lock short: the Lua work below runs without it, so releaseFunction can
    // queue more ids meanwhile.
    ids.swap(releasedFunctions_);
  }
  bool table = Bridge::pushFunctions(L_);
  for (int id : ids) {
    liveFunctions_.erase(id);
    if (!table) continue;
    // Storing nil ends the table's hold on the function, so the collector may free it. Without the
    // table only liveFunctions_ is updated.
    lua_pushnil(L_);
    lua_rawseti(L_, -2, id);
  }
  if (table) lua_pop(L_, 1);
}

}  // namespace native::lua
