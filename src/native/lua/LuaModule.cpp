/*
 * Maps primitive names to Engine calls through small lambdas that unpack positional arguments,
 * convert text and lists, and forward them. Except in lua_create, lua_get_version and
 * set_global_hook, slot 0 holds the engine handle. The one value kept here is the hook, written
 * under its mutex.
 */
#include <mutex>

#include "native/Registry.h"
#include "native/lua/LuaEngine.h"
#include "rt/Bind.h"

// The native module "luaLib": the eleven primitives over Lua 5.2.

namespace native::lua {
namespace {

using rt::arg;

// The returned shared_ptr keeps the engine alive until the calling statement ends, even if the
// script drops its handle meanwhile.
std::shared_ptr<Engine> engineArg(rt::DynamicArgs args) { return Engine::of(arg(args, 0)); }

std::string text(const rt::Dynamic& v) { return rt::Conv<std::string>::from(v); }

std::mutex hookMutex;
rt::Dynamic globalHook;  // belongs to the module, not to one engine

void defineLuaLib() {
  // The number is the argument count and must cover the slots read: 4 here, for indexes 0 to 3.
  definePrimitive("luaLib", "lua_create", 4, [](rt::DynamicArgs a) {
    return rt::Dynamic::fromObject(Engine::create({arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3)}));
  });
  definePrimitive("luaLib", "lua_get_version", 0, [](rt::DynamicArgs) { return rt::Dynamic(Engine::version()); });
  definePrimitive("luaLib", "lua_call_function", 3, [](rt::DynamicArgs a) {
    return engineArg(a)->callGlobal(text(arg(a, 1)), arg(a, 2));
  });
  definePrimitive("luaLib", "lua_call_function_from_pointer", 3, [](rt::DynamicArgs a) {
    return engineArg(a)->callReference(arg(a, 1), arg(a, 2));
  });
  definePrimitive("luaLib", "lua_execute", 3, [](rt::DynamicArgs a) {
    return engineArg(a)->execute(text(arg(a, 1)), arg(a, 2));
  });
  definePrimitive("luaLib", "lua_block", 1, [](rt::DynamicArgs a) {
    engineArg(a)->block();
    return rt::Dynamic();
  });
  definePrimitive("luaLib", "lua_load_context", 2, [](rt::DynamicArgs a) {
    engineArg(a)->loadContext(arg(a, 1));
    return rt::Dynamic();
  });
  definePrimitive("luaLib", "lua_compiler", 2, [](rt::DynamicArgs a) {
    engineArg(a)->compile(rt::Conv<std::vector<std::string>>::from(arg(a, 1)));
    return rt::Dynamic();
  });
  definePrimitive("luaLib", "lua_load_libs", 2, [](rt::DynamicArgs a) {
    engineArg(a)->openLibraries(rt::Conv<std::vector<std::string>>::from(arg(a, 1)));
    return rt::Dynamic();
  });
  // Slot 0 is the hook itself, not an engine; a later call replaces the earlier value.
  definePrimitive("luaLib", "set_global_hook", 1, [](rt::DynamicArgs a) {
    std::lock_guard lock(hookMutex);
    globalHook = arg(a, 0);
    return rt::Dynamic();
  });
  definePrimitive("luaLib", "lua_call_error", 2, [](rt::DynamicArgs a) {
    engineArg(a)->raiseError(text(arg(a, 1)));
    return rt::Dynamic();
  });
}

// Constructed during static initialisation, this is what hands defineLuaLib to the registry.
const ModuleRegistrar registrar(&defineLuaLib);

}  // namespace
}  // namespace native::lua
