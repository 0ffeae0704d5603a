#pragma once

#include <memory>

#include "rt/Dynamic.h"

namespace hlua {
class LuaInstance;
}

namespace hlua::declare {

// Lib.Reflect: the reflection facility under "_", and calling a method of
// an object by its name.
class LuaReflect {
 public:
  static rt::Dynamic getDeclaration();
};

// Lib.Tool: the Lua compiler of the session's own engine.
class LuaTool {
 public:
  static rt::Dynamic getDeclaration(const std::shared_ptr<LuaInstance>& luaInstance);
};

}  // namespace hlua::declare
