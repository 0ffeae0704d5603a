#pragma once

#include <string>

#include "db/SqliteConnection.h"

namespace hlua {

// A SQLite connection of a Lua program (Lib.SQLight.Connection): it tells
// its owner when it closes, on every close.
//
// For the script: request(sql, params) runs one statement; commit() and
// rollback() end the transaction and begin the next, so a transaction is
// always open after them and rows written then wait for the next commit();
// startTransaction() while that transaction has changed nothing yet begins
// nothing new (it is the one asked for). close() ends an open transaction
// without committing it: when that rolls back changes, the database is
// closed all the same and close() then raises an error that says how many
// changes were rolled back and why. At the session's end the connections
// still open are closed, and that error goes to the log.
class LuaSqliteConnection final : public db::SqliteConnection {
  QN_OBJECT(LuaSqliteConnection)
 public:
  explicit LuaSqliteConnection(const std::string& path) : SqliteConnection(path) {}
  // Closes as the base does, tells the owner, then raises the base's error
  // about rolled-back changes, if any.
  void close() override;

  rt::Dynamic __onCloseConnection;  // a function of the connection, or null
};

}  // namespace hlua
