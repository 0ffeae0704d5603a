#pragma once

// Internal to the Lua engine module: the tables of LazyFields.

#include <lua.hpp>

#include <memory>

#include "native/lua/LuaEngine.h"

namespace native::lua::lazy {

// Pushes the table standing for fields. A session's Lib is a table of
// exactly the keys its units list, built whole when the session starts; a
// script that walks it with the raw next, reads it with rawget or reads or
// replaces its metatable must find it so too, entries not made yet
// included. __index, __newindex and __pairs cannot give that, so the first
// such table of an engine replaces the base library's next, rawget,
// getmetatable and setmetatable by ones that make a lazy table whole first
// and otherwise answer as Lua's own, errors included.
void push(Engine& e, lua_State* L, const std::shared_ptr<LazyFields>& fields);
// Makes every field still to be made of the table at index, when it is a
// lazy one; it is a plain table afterwards. May raise a C++ exception: call
// it where program work is allowed (inside a body of the bridge).
void complete(Engine& e, lua_State* L, int index);

}  // namespace native::lua::lazy
