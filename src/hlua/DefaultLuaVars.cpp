#include "hlua/DefaultLuaVars.h"

#include <atomic>

#include "db/SqliteConnection.h"
#include "rt/Bind.h"

namespace hlua {
namespace {

std::atomic<std::shared_ptr<db::SqliteConnection>>& projectConnection() {
  static std::atomic<std::shared_ptr<db::SqliteConnection>> c;
  return c;
}

}  // namespace

std::shared_ptr<db::SqliteConnection> DefaultLuaVars::get_connection() { return projectConnection().load(); }

void DefaultLuaVars::set_connection(std::shared_ptr<db::SqliteConnection> connection) {
  projectConnection().store(std::move(connection));
}

QN_REGISTER_CLASS(DefaultLuaVars, "hlua.DefaultLuaVars", rt::Object) {
  c.staticProp("connection", &DefaultLuaVars::get_connection, &DefaultLuaVars::set_connection);
}

}  // namespace hlua
