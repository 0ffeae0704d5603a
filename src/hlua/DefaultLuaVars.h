#pragma once

#include <memory>

#include "rt/Object.h"

namespace db {
class SqliteConnection;
}

namespace hlua {

// Values that every Lua session shares.
class DefaultLuaVars : public rt::Object {
  QN_OBJECT(DefaultLuaVars)
 public:
  // The open project, whose file contents Lua programs read; null when none.
  // Set on the main thread while Lua threads and background jobs may read
  // it, hence the accessors (reachable by name as "connection").
  static std::shared_ptr<db::SqliteConnection> get_connection();
  static void set_connection(std::shared_ptr<db::SqliteConnection> connection);
};

}  // namespace hlua
