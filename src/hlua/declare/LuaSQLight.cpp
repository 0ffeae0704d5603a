/*
 * Lets scripts open SQLite connections that their session keeps track of. Opening adds the
 * connection to the session's list, and the close handler takes it off again.
 */
#include "hlua/declare/LuaSQLight.h"

#include "hlua/LuaInstance.h"
#include "hlua/LuaSqliteConnection.h"
#include "hlua/declare/LuaTables.h"
#include "rt/Bind.h"
#include "rt/Function.h"
#include "rt/Record.h"

namespace hlua::declare {

rt::Dynamic LuaSQLight::getDeclaration(const std::shared_ptr<LuaInstance>& luaInstance) {
  std::weak_ptr<LuaInstance> session = luaInstance;
  rt::Dynamic open = rt::makeFunction(
      [session](rt::DynamicArgs a) {
        auto connection = std::make_shared<LuaSqliteConnection>(rt::argOr<std::string>(a, 0, ""));
        rt::Dynamic value = rt::Dynamic::fromObject(connection);
        // If the session is already gone, the connection is still returned, only unlisted.
        if (auto r = session.lock()) r->addConnection(value);
        // The handler is stored in the connection, so it captures the session alone and gets the
        // connection as its argument. Capturing the connection would make it own itself.
        connection->__onCloseConnection = rt::makeFunction(
            [session](rt::DynamicArgs c) {
              auto r = session.lock();
              if (r && !rt::arg(c, 0).isNull()) r->removeConnection(rt::arg(c, 0));
              return rt::Dynamic();
            },
            1);
        return value;
      },
      1);
  // The session's lists have their own lock: the constructor may run alone (rt::Turn).
  open.asFunction()->setMakes(&LuaSqliteConnection::staticClass());
  return rt::makeRecord({{"Connection", classEntry(LuaSqliteConnection::staticClass(), open)}});
}

}  // namespace hlua::declare
