#include "hlua/LuaSqliteConnection.h"

#include "rt/Bind.h"

namespace hlua {

void LuaSqliteConnection::close() {
  // The session lets go of the connection also when the close rolled back
  // changes; the script hears of those after.
  std::string rolledBack = closeConnection();
  rt::Dynamic hook = __onCloseConnection;
  if (hook.isFunction()) hook(rt::Dynamic::fromObject(shared_from_this()));
  if (!rolledBack.empty()) raiseRolledBack(rolledBack);
}

QN_REGISTER_CLASS(LuaSqliteConnection, "hlua.LuaSqliteConnection", db::SqliteConnection) {
  c.ctor<std::string>();
  c.field("__onCloseConnection", &LuaSqliteConnection::__onCloseConnection);
  c.method("close", &LuaSqliteConnection::close);
}

}  // namespace hlua
