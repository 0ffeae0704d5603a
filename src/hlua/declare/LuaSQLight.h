#pragma once

#include <memory>

#include "rt/Dynamic.h"

namespace hlua {
class LuaInstance;
}

namespace hlua::declare {

// Lib.SQLight: SQLite connections of the program, each listed in the
// session until it is closed. Connection.new(path) opens one (see
// LuaSqliteConnection for its members): after its commit() or rollback() a
// transaction is open, which startTransaction() then takes while it has
// changed nothing; a close() that rolls back changes raises an error
// saying how many and why, and at the session's end that error is logged.
class LuaSQLight {
 public:
  static rt::Dynamic getDeclaration(const std::shared_ptr<LuaInstance>& luaInstance);
};

}  // namespace hlua::declare
