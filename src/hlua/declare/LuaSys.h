#pragma once

#include <memory>

#include "rt/Dynamic.h"

namespace hlua {
class LuaInstance;
class LuaManager;
}  // namespace hlua

namespace hlua::declare {

// Lib.Sys: the trace, Lua threads, and the session's sockets.
class LuaSys {
 public:
  static rt::Dynamic getDeclaration(const std::shared_ptr<LuaManager>& luaManager,
                                    const std::shared_ptr<LuaInstance>& luaInstance);
  // Starts a thread that runs the script (or the project file at a path that
  // begins with "/" or "\") in an engine and child session of its own.
  static rt::Dynamic startThread(const std::shared_ptr<LuaManager>& luaManager,
                                 const std::shared_ptr<LuaInstance>& parent, const rt::Dynamic& source);
};

}  // namespace hlua::declare
