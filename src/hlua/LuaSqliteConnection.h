#pragma once

#include <string>

#include "db/SqliteConnection.h"

namespace hlua {

// A SQLite connection of a Lua program: it tells its owner when it closes,
// on every close.
class LuaSqliteConnection final : public db::SqliteConnection {
  QN_OBJECT(LuaSqliteConnection)
 public:
  explicit LuaSqliteConnection(const std::string& path) : SqliteConnection(path) {}
  void close() override;

  rt::Dynamic __onCloseConnection;  // a function of the connection, or null
};

}  // namespace hlua
