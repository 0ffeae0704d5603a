#pragma once

// Internal to the Lua engine module: the tables of LazyFields.

#include <lua.hpp>

#include <memory>

#include "native/lua/LuaEngine.h"

namespace native::lua::lazy {

// Pushes the table standing for fields. The first one of an engine
// replaces the raw functions of the base library (next, rawget,
// getmetatable, setmetatable) by ones that see such a table whole.
void push(Engine& e, lua_State* L, const std::shared_ptr<LazyFields>& fields);
// Makes every field still to be made of the table at index, when it is a
// lazy one; it is a plain table afterwards. May raise a C++ exception: call
// it where program work is allowed (inside a body of the bridge).
void complete(Engine& e, lua_State* L, int index);

}  // namespace native::lua::lazy
