#include "hlua/LuaSqliteConnection.h"

#include "rt/Bind.h"

namespace hlua {

void LuaSqliteConnection::close() {
  SqliteConnection::close();
  rt::Dynamic hook = __onCloseConnection;
  if (hook.isFunction()) hook(rt::Dynamic::fromObject(shared_from_this()));
}

QN_REGISTER_CLASS(LuaSqliteConnection, "hlua.LuaSqliteConnection", db::SqliteConnection) {
  c.ctor<std::string>();
  c.field("__onCloseConnection", &LuaSqliteConnection::__onCloseConnection);
  c.method("close", &LuaSqliteConnection::close);
}

}  // namespace hlua
