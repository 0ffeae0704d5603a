#pragma once

#include <memory>

#include "rt/Dynamic.h"

namespace hlua {
class LuaInstance;
}

namespace hlua::declare {

// Lib.SQLight: SQLite connections of the program, each listed in the
// session until it is closed.
class LuaSQLight {
 public:
  static rt::Dynamic getDeclaration(const std::shared_ptr<LuaInstance>& luaInstance);
};

}  // namespace hlua::declare
