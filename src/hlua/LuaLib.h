#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"
#include "rt/Trace.h"

namespace hlua {

// The program's handle on one Lua engine of the native module "luaLib".
// The engine lives as long as this object: it is closed when the last
// reference to its LuaLib goes.
class LuaLib : public rt::Object {
  QN_OBJECT(LuaLib)
  struct Private {};

 public:
  explicit LuaLib(Private) {}
  // errorHandler: a function of one argument (the text of a Lua error), or null.
  static std::shared_ptr<LuaLib> create(const rt::Dynamic& errorHandler);

  void loadLibs(const std::vector<std::string>& names);
  void setVars(const rt::Dynamic& vars);
  // Never raises: a failure becomes a Lua error (or a trace line once
  // terminated) and the result is null.
  rt::Dynamic execute(const std::string& script, const rt::Dynamic& name);
  // Raises "Call after termination" once terminated.
  rt::Dynamic call(const std::string& name, const rt::Dynamic& args);
  void compiler(const std::vector<std::string>& args);
  void terminate();
  // See native::lua::Engine::setWatchdog.
  void setWatchdog(std::chrono::milliseconds after, std::function<bool()> stop);
  // See native::lua::Engine::setMemoryLimit.
  void setMemoryLimit(std::size_t bytes);
  bool memoryLimitReached() const;
  // The program function that stands for the Lua function of reference.
  rt::Dynamic host_callback(const rt::Dynamic& reference);

  static std::string get_version();
  static rt::Dynamic run(const std::string& script, const rt::Dynamic& vars);
  static rt::Dynamic load(const std::string& name, int argumentCount);
  static void setGlobalHook(const rt::Dynamic& hook);
  // Loads the primitives once; a missing one raises an error naming it. The
  // first engine loads them if start-up did not.
  static void loadPrimitives();

  // The engine whose Lua code the calling thread runs now (through execute
  // or a host-callback function), innermost first; null outside Lua.
  static LuaLib* running();

  rt::Dynamic handle;
  std::atomic<bool> isTerminating{false};

  static rt::Dynamic currentHookFunction;
  static rt::Dynamic lua_create;
  static rt::Dynamic lua_get_version;
  static rt::Dynamic lua_call_function;
  static rt::Dynamic lua_call_function_from_pointer;
  static rt::Dynamic lua_execute;
  static rt::Dynamic lua_block;
  static rt::Dynamic lua_load_context;
  static rt::Dynamic lua_compiler;
  static rt::Dynamic lua_load_libs;
  static rt::Dynamic set_global_hook;
  static rt::Dynamic lua_call_error;

 private:
  void failed(const rt::Dynamic& failure, const rt::PosInfos& pos);
};

}  // namespace hlua
