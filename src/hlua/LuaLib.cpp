/*
 * Wraps one engine of the native Lua module, reached through primitives that are loaded by name
 * once and shared by all instances. create builds the object first, then the engine, handing it
 * callbacks that refer back weakly. Scripts enter through execute, and Lua functions that reach
 * the program are wrapped by host_callback; both mark the engine as running on the thread and turn
 * most failures into Lua errors. terminate blocks the engine and sets isTerminating, which the
 * other paths consult to tell a normal end from a late call.
 */
#include "hlua/LuaLib.h"

#include <mutex>
#include <thread>

#include "native/Registry.h"
#include "native/lua/LuaEngine.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Function.h"

namespace hlua {

rt::Dynamic LuaLib::currentHookFunction;
rt::Dynamic LuaLib::lua_create;
rt::Dynamic LuaLib::lua_get_version;
rt::Dynamic LuaLib::lua_call_function;
rt::Dynamic LuaLib::lua_call_function_from_pointer;
rt::Dynamic LuaLib::lua_execute;
rt::Dynamic LuaLib::lua_block;
rt::Dynamic LuaLib::lua_load_context;
rt::Dynamic LuaLib::lua_compiler;
rt::Dynamic LuaLib::lua_load_libs;
rt::Dynamic LuaLib::set_global_hook;
rt::Dynamic LuaLib::lua_call_error;

namespace {

const char* const CALL_AFTER_TERMINATION = "Call after termination";
// What the engine raises in code it stopped.
const char* const ENGINE_TERMINATED = "terminated";

// Two nulls are equal, numbers compare by value, booleans and texts by
// content, anything else by identity.
bool sameValue(const rt::Dynamic& a, const rt::Dynamic& b) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  // Only the first value's kind is tested, so a number paired with a text is settled by Dynamic's
  // own comparison.
  if (a.isNumber() || a.isBool() || a.isString()) return a == b;
  return a.same(b);
}

// One per thread, so sessions running on different threads do not see each other's mark.
thread_local LuaLib* runningLib = nullptr;

// Code that was running when its session ended (a script that called exit,
// a thread ended with its session) is stopped by the engine: that is how a
// normal end looks from here, with nothing to report. A call that starts
// after the end is reported.
bool endedWhileRunning(bool endedBefore, bool endedNow, const rt::Dynamic& failure) {
  return !endedBefore && endedNow && failure.toString() == ENGINE_TERMINATED;
}

// Marks the engine as the one running on this thread for one call.
class Running {
 public:
  // Saving the earlier mark makes calls nest: if A's code runs B, running() gives B inside and A
  // again afterwards, also when an exception unwinds the scope.
  explicit Running(LuaLib* lib) : saved_(runningLib) { runningLib = lib; }
  ~Running() { runningLib = saved_; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  LuaLib* saved_;
};

}  // namespace

LuaLib* LuaLib::running() { return runningLib; }

void LuaLib::loadPrimitives() {
  // If a load throws, call_once does not count as done and the next call tries again. Slots
  // already filled are skipped: had lua_execute failed, the four before it would be kept.
  static std::once_flag once;
  std::call_once(once, [] {
    struct Slot {
      rt::Dynamic* primitive;
      const char* name;
      int argc;
    };
    const Slot slots[] = {
        {&lua_create, "lua_create", 4},
        {&lua_get_version, "lua_get_version", 0},
        {&lua_call_function, "lua_call_function", 3},
        {&lua_call_function_from_pointer, "lua_call_function_from_pointer", 3},
        {&lua_execute, "lua_execute", 3},
        {&lua_block, "lua_block", 1},
        {&lua_load_context, "lua_load_context", 2},
        {&lua_compiler, "lua_compiler", 2},
        {&lua_load_libs, "lua_load_libs", 2},
        {&set_global_hook, "set_global_hook", 1},
        {&lua_call_error, "lua_call_error", 2},
    };
    for (const Slot& s : slots)
      if (s.primitive->isNull()) *s.primitive = load(s.name, s.argc);
  });
}

std::shared_ptr<LuaLib> LuaLib::create(const rt::Dynamic& errorHandler) {
  loadPrimitives();
  // The object must exist before the engine, because the callbacks passed to lua_create need a
  // weak reference to it. Its handle stays null until lua_create returns.
  auto lib = std::make_shared<LuaLib>(Private{});
  // The functions hold the object weakly: the engine keeps them, and the
  // object keeps the engine.
  std::weak_ptr<LuaLib> self = lib;
  rt::Dynamic hostCallback = rt::makeFunction(
      [self](rt::DynamicArgs args) -> rt::Dynamic {
        auto lib = self.lock();
        return lib && !args.empty() ? lib->host_callback(args[0]) : rt::Dynamic();
      },
      1);
  rt::Dynamic relay = rt::makeFunction(
      [self](rt::DynamicArgs args) -> rt::Dynamic {
        auto lib = self.lock();
        // Errors relayed after termination are dropped, so the blocked engine is not entered
        // again.
        if (!lib || lib->isTerminating) return rt::Dynamic();
        lua_call_error(lib->handle, rt::arg(args, 0).toString());
        return rt::Dynamic();
      },
      1);
  // Needs no engine, so it captures nothing and works whatever the object's state.
  rt::Dynamic equality = rt::makeFunction(
      [](rt::DynamicArgs args) {
        return rt::Dynamic(sameValue(rt::arg(args, 0), rt::arg(args, 1)));
      },
      2);
  lib->handle = lua_create(hostCallback, relay, errorHandler, equality);
  return lib;
}

void LuaLib::loadLibs(const std::vector<std::string>& names) { lua_load_libs(handle, rt::Conv<std::vector<std::string>>::to(names)); }

void LuaLib::setVars(const rt::Dynamic& vars) { lua_load_context(handle, vars); }

void LuaLib::failed(const rt::Dynamic& failure, const rt::PosInfos& pos) {
  std::string text = failure.toString();
  // After termination the failure's own text is not shown; only the fixed message is traced, at
  // the caller's position.
  if (isTerminating) {
    rt::trace(CALL_AFTER_TERMINATION, pos);
    return;
  }
  try {
    // Calls Lua's own error function with the text, which raises the failure inside the engine.
    // What comes back out as an exception is traced, so nothing escapes to the caller.
    lua_call_function(handle, "error", rt::makeArray({rt::Dynamic(text)}));
  } catch (const std::exception& e) {
    rt::trace(rt::errorValue(e), pos);
  }
}

rt::Dynamic LuaLib::execute(const std::string& script, const rt::Dynamic& name) {
  Running running(this);
  // Read before the script starts, because the flag can change while it runs. False before, true
  // after and the text "terminated" means a normal end and a silent null; true before means a late
  // call, which is traced.
  const bool endedBefore = isTerminating;
  try {
    return lua_execute(handle, script, name);
  } catch (const std::exception& e) {
    rt::Dynamic failure = rt::errorValue(e);
    if (endedWhileRunning(endedBefore, isTerminating, failure)) return rt::Dynamic();
    failed(failure, rt::PosInfos::here(std::source_location::current()));
    return rt::Dynamic();
  }
}

// Unlike execute, this lets engine failures through to the caller, and it does not change what
// running() reports.
rt::Dynamic LuaLib::call(const std::string& name, const rt::Dynamic& args) {
  if (isTerminating) throw rt::Error(CALL_AFTER_TERMINATION);
  return lua_call_function(handle, name, args);
}

void LuaLib::compiler(const std::vector<std::string>& args) { lua_compiler(handle, rt::Conv<std::vector<std::string>>::to(args)); }

void LuaLib::setWatchdog(std::chrono::milliseconds after, std::function<bool()> stop) {
  // Goes to the engine object directly, not through a loaded primitive, so the handle must already
  // be set by create.
  native::lua::Engine::of(handle)->setWatchdog(after, std::move(stop));
}

void LuaLib::setMemoryLimit(std::size_t bytes) { native::lua::Engine::of(handle)->setMemoryLimit(bytes); }

bool LuaLib::memoryLimitReached() const {
  try {
    return native::lua::Engine::of(handle)->memoryLimitReached();
  } catch (const std::exception&) {
    return false;  // the engine is gone
  }
}

void LuaLib::terminate() {
  if (isTerminating) return;
  // The flag is set only after the block succeeds; if lua_block throws, isTerminating stays false
  // and a later call tries again.
  lua_block(handle);
  isTerminating = true;
}

rt::Dynamic LuaLib::host_callback(const rt::Dynamic& reference) {
  // The returned function may outlive the session, so it holds the engine's owner weakly and looks
  // it up at each call.
  std::weak_ptr<LuaLib> self = std::static_pointer_cast<LuaLib>(shared_from_this());
  // Made by the engine, on its thread.
  return rt::makeFunction([self, reference, home = std::this_thread::get_id()](rt::DynamicArgs args) -> rt::Dynamic {
    // While the call runs, this strong reference keeps the engine open even if every other owner
    // lets go.
    auto lib = self.lock();
    if (!lib) {
      // Another thread hears that the call cannot run, not a null as if it had.
      if (std::this_thread::get_id() != home) throw native::lua::ThreadEnded();
      return rt::Dynamic();
    }
    Running running(lib.get());
    const bool endedBefore = lib->isTerminating;
    // Handlers are tried in order, so the two kinds that are rethrown must stand before the
    // general one, which ends in a null result.
    try {
      return lua_call_function_from_pointer(lib->handle, reference, rt::makeArray(std::vector<rt::Dynamic>(args.begin(), args.end())));
    } catch (const native::lua::CallbackError&) {
      throw;  // the script that waits for the result hears of it
    } catch (const native::lua::OtherThread&) {
      throw;  // so does the code of the thread that called it
    } catch (const std::exception& e) {
      rt::Dynamic failure = rt::errorValue(e);
      if (endedWhileRunning(endedBefore, lib->isTerminating, failure)) return rt::Dynamic();
      lib->failed(failure, rt::PosInfos::here(std::source_location::current()));
      return rt::Dynamic();
    }
  });
}

std::string LuaLib::get_version() {
  // The version can be asked for before any engine exists, so the primitives may still be unloaded
  // here.
  loadPrimitives();
  return lua_get_version().toString();
}

rt::Dynamic LuaLib::run(const std::string& script, const rt::Dynamic& vars) {
  // The engine lives for this one script. With no other owner it closes on return, and a
  // host_callback function kept from the run then answers null on this thread.
  auto lib = create(nullptr);
  lua_load_context(lib->handle, vars);
  return lib->execute(script, nullptr);
}

rt::Dynamic LuaLib::load(const std::string& name, int argumentCount) { return native::load("luaLib", name, argumentCount); }

void LuaLib::setGlobalHook(const rt::Dynamic& hook) {
  // Must come first: until the primitives are loaded, set_global_hook is null and cannot be
  // called.
  loadPrimitives();
  currentHookFunction = hook;
  set_global_hook(hook);
}

QN_REGISTER_CLASS(LuaLib, "hlua.LuaLib", rt::Object) {
  // Construction by name goes through create, since a bare object would have no engine handle. A
  // missing argument is read through rt::arg like in the callbacks above.
  c.ctorFn([](rt::DynamicArgs args) -> rt::ObjectPtr { return LuaLib::create(rt::arg(args, 0)); }, 1);
  c.field("handle", &LuaLib::handle);
  c.field("isTerminating", &LuaLib::isTerminating);
  c.method("call", &LuaLib::call);
  c.method("execute", &LuaLib::execute);
  c.method("setVars", &LuaLib::setVars);
  c.method("loadLibs", &LuaLib::loadLibs);
  c.method("compiler", &LuaLib::compiler);
  c.method("terminate", &LuaLib::terminate);
  c.method("host_callback", &LuaLib::host_callback);
  c.staticMethod("run", &LuaLib::run);
  c.staticMethod("load", &LuaLib::load);
  c.staticProp("version", &LuaLib::get_version);
  c.staticMethod("get_version", &LuaLib::get_version);
  c.staticMethod("setGlobalHook", &LuaLib::setGlobalHook);
  c.staticField("currentHookFunction", &LuaLib::currentHookFunction);
  c.staticField("lua_create", &LuaLib::lua_create);
  c.staticField("lua_get_version", &LuaLib::lua_get_version);
  c.staticField("lua_call_function", &LuaLib::lua_call_function);
  c.staticField("lua_call_function_from_pointer", &LuaLib::lua_call_function_from_pointer);
  c.staticField("lua_execute", &LuaLib::lua_execute);
  c.staticField("lua_block", &LuaLib::lua_block);
  c.staticField("lua_load_context", &LuaLib::lua_load_context);
  c.staticField("lua_compiler", &LuaLib::lua_compiler);
  c.staticField("lua_load_libs", &LuaLib::lua_load_libs);
  c.staticField("set_global_hook", &LuaLib::set_global_hook);
  c.staticField("lua_call_error", &LuaLib::lua_call_error);
}

}  // namespace hlua
