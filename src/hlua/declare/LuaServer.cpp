#include "hlua/LuaManager.h"
#include "hlua/declare/LuaTables.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "sys/thread/Thread.h"

namespace hlua::declare {

namespace {

// The web server's layer is above this one: its class is reached by name.
rt::Dynamic serverStatic(const char* name) {
  const rt::ClassInfo* c = rt::Type::resolveClass("httpd.WebServer");
  if (!c) throw rt::Error("The web server is not part of this program");
  return rt::Reflect::field(c->value(), name);
}

rt::Dynamic argAt(rt::DynamicArgs a, std::size_t i) { return i < a.size() ? a[i] : rt::Dynamic(); }
rt::Dynamic portAt(rt::DynamicArgs a, std::size_t i) { return rt::Dynamic(rt::argOr(a, i, 0)); }

}  // namespace

rt::Dynamic LuaServer::getDeclaration(const std::shared_ptr<LuaManager>& luaManager) {
  rt::Dynamic manager = rt::Dynamic::fromObject(luaManager);
  return rt::makeRecord({
      // Serves on a thread of its own until stopped; returns at once.
      {"start", rt::makeFunction(
                    [manager](rt::DynamicArgs a) {
                      rt::Dynamic host = argAt(a, 0), port = portAt(a, 1), root = argAt(a, 2), done = argAt(a, 3);
                      // A thread of no session: the server outlives the script
                      // that started it, until it is stopped.
                      sys::thread::Thread::create([=] { serverStatic("run")(host, port, root, manager, done); });
                      return rt::Dynamic();
                    },
                    4)},
      {"isStarted", rt::makeFunction(
                        [](rt::DynamicArgs a) { return serverStatic("isStarted")(argAt(a, 0), portAt(a, 1)); }, 2)},
      {"stop", rt::makeFunction(
                   [](rt::DynamicArgs a) {
                     serverStatic("stop")(argAt(a, 0), portAt(a, 1));
                     return rt::Dynamic();
                   },
                   2)},
  });
}

}  // namespace hlua::declare
