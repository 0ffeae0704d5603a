#pragma once

#include <memory>

#include "rt/Dynamic.h"

namespace rt {
class ClassInfo;
}
namespace hlua {
class LuaInstance;
class LuaManager;
}  // namespace hlua

namespace hlua::declare {

// An entry of a Lib table for a class: {_ = the class, new = ctor}. Without
// a ctor function, new constructs the class with the script's arguments.
rt::Dynamic classEntry(const rt::ClassInfo& cls, const rt::Dynamic& ctor);

// The tables of Lib that no session service needs yet: each call gives a
// new, empty table.
struct LuaOAuth {
  static rt::Dynamic getDeclaration();
};
struct LuaReflect {
  static rt::Dynamic getDeclaration();
};
struct LuaStringTools {
  static rt::Dynamic getDeclaration();
};
struct LuaTool {
  static rt::Dynamic getDeclaration(const std::shared_ptr<LuaInstance>& luaInstance);
};
struct LuaWeb {
  static rt::Dynamic getDeclaration(const std::shared_ptr<LuaInstance>& luaInstance);
};
struct LuaServer {
  static rt::Dynamic getDeclaration(const std::shared_ptr<LuaManager>& luaManager);
};
struct LuaWebView {
  static rt::Dynamic getDeclaration();
};

}  // namespace hlua::declare
