#pragma once

#include <memory>

#include "rt/Dynamic.h"

namespace hlua {
class LuaInstance;
class LuaManager;
}  // namespace hlua

namespace hlua::declare {

// Lib.Media as far as the session tracks it: the session's stage, its
// timers, its event dispatchers and the sensors.
class LuaMedia {
 public:
  static rt::Dynamic getDeclaration(const std::shared_ptr<LuaManager>& luaManager,
                                    const std::shared_ptr<LuaInstance>& luaInstance);
};

}  // namespace hlua::declare
