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

// The tables of Lib whose services come later: each call gives a new,
// empty table, and nothing in them pretends to offer what is not there.
struct LuaOAuth {
  static rt::Dynamic getDeclaration();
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
