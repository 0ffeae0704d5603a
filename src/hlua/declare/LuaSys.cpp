#include "hlua/declare/LuaSys.h"

#include "hlua/LuaInstance.h"
#include "hlua/LuaManager.h"
#include "hlua/LuaSSLSocket.h"
#include "hlua/LuaSocket.h"
#include "hlua/declare/LuaTables.h"
#include "hlua/declare/LuaThread.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace hlua::declare {
namespace {

using Weak = std::weak_ptr<LuaInstance>;

// A socket kind of Lib.Sys: each socket made enters the session's list when
// it opens and leaves it when it closes.
template <class S>
rt::Dynamic socketEntry(const Weak& session) {
  return classEntry(S::staticClass(), rt::makeFunction(
                                          [session](rt::DynamicArgs) {
                                            auto socket = std::make_shared<S>();
                                            socket->__onConnectSocket = rt::makeFunction(
                                                [session](rt::DynamicArgs a) {
                                                  if (auto r = session.lock()) r->addSocket(rt::arg(a, 0));
                                                  return rt::Dynamic();
                                                },
                                                1);
                                            socket->__onCloseSocket = rt::makeFunction(
                                                [session](rt::DynamicArgs a) {
                                                  auto r = session.lock();
                                                  if (r && !rt::arg(a, 0).isNull()) r->removeSocket(rt::arg(a, 0));
                                                  return rt::Dynamic();
                                                },
                                                1);
                                            return rt::Dynamic::fromObject(socket);
                                          },
                                          0));
}

}  // namespace

rt::Dynamic LuaSys::startThread(const std::shared_ptr<LuaManager>& manager, const std::shared_ptr<LuaInstance>& parent,
                                const rt::Dynamic& source) {
  if (source.isNull()) throw rt::Error("Nil path or script");
  std::string text = source.toString();
  std::string script = text;
  std::string chunkName = "thread";
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) {
    rt::Dynamic project = rt::deref(parent).luaProject;
    if (project.isNull()) rt::throwNullReference();
    script = rt::Reflect::field(project, "getText")(text).toString();
    chunkName = text;
  }
  auto body = [manager, parent, script, chunkName](rt::DynamicArgs) -> rt::Dynamic {
    auto child = manager->makeLuaInstance(rt::Dynamic(), chunkName, nullptr, rt::Dynamic(), parent->get_logLua(),
                                          rt::Dynamic(), parent->luaProject);
    if (!child) return rt::Dynamic();
    if (!manager->threadStarted(parent, child)) {
      manager->terminateLuaInstance(child);
      return rt::Dynamic();
    }
    try {
      manager->runLuaInstance(script, child);
    } catch (const std::exception& e) {
      QN_TRACE(rt::errorValue(e));
    }
    // The script has returned: what it opened goes with it, and its engine
    // and hooks do not outlive the thread.
    manager->terminateLuaInstance(child);
    manager->threadEnded(parent, child);
    return rt::Dynamic();
  };
  return rt::Dynamic::fromObject(LuaThread::create(rt::makeFunction(body, 0)));
}

rt::Dynamic LuaSys::getDeclaration(const std::shared_ptr<LuaManager>& luaManager,
                                   const std::shared_ptr<LuaInstance>& luaInstance) {
  Weak session = luaInstance;
  std::weak_ptr<LuaManager> manager = luaManager;
  auto sys = std::make_shared<rt::Record>();
  sys->set("trace", rt::makeFunction(
                        [session](rt::DynamicArgs a) {
                          std::string message = rt::arg(a, 0).toString();
                          if (auto r = session.lock())
                            r->log(message, 0);
                          else
                            QN_TRACE(message);
                          return rt::Dynamic();
                        },
                        1));
  if (!LuaManager::isWebServerClient(luaInstance->webClient)) {
    auto thread = classEntry(LuaThread::staticClass(), rt::Dynamic());
    thread.asRecord()->remove("new");
    thread.asRecord()->set("create", rt::makeFunction(
                                         [session, manager](rt::DynamicArgs a) {
                                           auto r = session.lock();
                                           auto m = manager.lock();
                                           if (!r || !m) rt::throwNullReference();
                                           return startThread(m, r, rt::arg(a, 0));
                                         },
                                         1));
    sys->set("VM", rt::makeRecord({{"Thread", thread}}));
  }
  sys->set("Net", rt::makeRecord({{"Socket", socketEntry<LuaSocket>(session)}}));
  sys->set("SSL", rt::makeRecord({{"Socket", socketEntry<LuaSSLSocket>(session)}}));
  return rt::Dynamic::fromObject(sys);
}

}  // namespace hlua::declare
