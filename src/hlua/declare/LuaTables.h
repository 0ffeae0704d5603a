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

// Lib.WebView: the web view's class, which answers that it is not
// supported here. (LuaWebView.cpp)
struct LuaWebView {
  static rt::Dynamic getDeclaration();
};

// Lib.Web of a server page's session: Request, a snapshot of the request,
// and Response, which writes the answer through the session's connection.
// Other sessions get an empty table. (LuaWeb.cpp)
struct LuaWeb {
  static rt::Dynamic getDeclaration(const std::shared_ptr<LuaInstance>& luaInstance);
};

// Lib.WebServer: start (host, port, root, callback) serves a folder on a
// thread of its own with the session's manager, until it is stopped or the
// session ends; isStarted and stop (host, port). (LuaServer.cpp)
struct LuaServer {
  static rt::Dynamic getDeclaration(const std::shared_ptr<LuaManager>& luaManager,
                                    const std::shared_ptr<LuaInstance>& luaInstance);
};

}  // namespace hlua::declare
