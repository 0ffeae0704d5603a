#include "hlua/declare/LuaSys.h"

#include <cmath>

#include "hlua/LuaInstance.h"
#include "hlua/LuaManager.h"
#include "hlua/LuaSSLSocket.h"
#include "hlua/LuaSocket.h"
#include "hlua/declare/LuaArgs.h"
#include "hlua/declare/LuaTables.h"
#include "hlua/declare/LuaThread.h"
#include "net/Http.h"
#include "nme/app/Application.h"
#include "rt/Base64.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Date.h"
#include "rt/Digest.h"
#include "rt/EReg.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Json.h"
#include "rt/List.h"
#include "rt/MainThread.h"
#include "rt/Turn.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/ScopeGuard.h"
#include "rt/Trace.h"
#include "rt/Utf8.h"
#include "rt/Xml.h"
#include "sys/FileSystem.h"
#include "sys/io/BytesInput.h"
#include "sys/io/BytesOutput.h"
#include "sys/io/File.h"
#include "sys/io/FileHandle.h"
#include "sys/net/Host.h"
#include "sys/thread/Thread.h"
#include "sys/zip/Zip.h"
#include "theme/Settings.h"

namespace hlua::declare {
namespace {

using Weak = std::weak_ptr<LuaInstance>;

rt::Dynamic only(const rt::ClassInfo& cls) { return rt::makeRecord({{"_", cls.value()}}); }

template <class F>
rt::Dynamic entry(const rt::ClassInfo& cls, int arity, F make) {
  const rt::ClassInfo* c = &cls;
  auto checked = [c, make](rt::DynamicArgs a) {
    c->requireMakeableHere();
    return make(a);
  };
  // Named as the class's constructor: one of a class whose objects are
  // their maker's own runs alone (see rt::Turn), which such a make allows.
  rt::Dynamic made = rt::makeFunction(checked, arity);
  made.asFunction()->setMakes(c);
  return rt::makeRecord({{"_", cls.value()}, {"new", made}});
}

rt::Dynamic object(const std::shared_ptr<rt::Object>& o) { return rt::Dynamic::fromObject(o); }

// A socket kind of Lib.Sys: each socket made enters the session's list when
// it opens and leaves it when it closes.
template <class S>
rt::Dynamic socketEntry(const Weak& session) {
  return entry(S::staticClass(), 0, [session](rt::DynamicArgs) {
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
  });
}

// The program's version, which the main class reflects as its own.
rt::Dynamic programVersion() { return rt::Dynamic(theme::Settings::VERSION); }

double stamp() { return nme::app::Application::nmeNow(); }

rt::Dynamic cryptoTable() {
  return rt::makeRecord({{"Base64", only(rt::Base64::staticClass())},
                         {"Md5", only(rt::Md5::staticClass())},
                         {"Sha1", only(rt::Sha1::staticClass())},
                         {"Sha224", only(rt::Sha224::staticClass())},
                         {"Sha256", only(rt::Sha256::staticClass())}});
}

rt::Dynamic ioTable() {
  return rt::makeRecord({
      {"BytesInput", entry(sys::io::BytesInput::staticClass(), 3,
                           [](rt::DynamicArgs a) {
                             auto bytes = args::object<rt::Bytes>(a, 0);
                             int pos = args::given(a, 1) ? args::toInt(args::at(a, 1)) : 0;
                             int len = args::given(a, 2) ? args::toInt(args::at(a, 2)) : -1;
                             return object(std::make_shared<sys::io::BytesInput>(bytes, pos, len));
                           })},
      {"File", only(sys::io::fileClass())},
      {"BytesOutput", entry(sys::io::BytesOutput::staticClass(), 0,
                            [](rt::DynamicArgs) { return object(std::make_shared<sys::io::BytesOutput>()); })},
      {"FileSeek", sys::io::fileSeekEnum().value()},
      {"Bytes", only(rt::Bytes::staticClass())},
  });
}

rt::Dynamic netTable(const Weak& session) {
  return rt::makeRecord({
      {"Host", entry(sys::net::Host::staticClass(), 1,
                     [](rt::DynamicArgs a) { return object(std::make_shared<sys::net::Host>(args::string(a, 0))); })},
      {"Http", entry(net::Http::staticClass(), 1,
                     [](rt::DynamicArgs a) {
                       return object(std::make_shared<net::Http>(args::string(a, 0), std::nullopt));
                     })},
      {"Socket", socketEntry<LuaSocket>(session)},
  });
}

rt::Dynamic xmlTable() {
  return rt::makeRecord({
      {"_", rt::Xml::staticClass().value()},
      {"XmlType", rt::makeRecord({{"DocType", 4},
                                  {"PCData", 1},
                                  {"CData", 2},
                                  {"Element", 0},
                                  {"Comment", 3},
                                  {"ProcessingInstruction", 5},
                                  {"Document", 6}})},
  });
}

rt::Dynamic zipTable() {
  rt::Dynamic reader = entry(sys::zip::Reader::staticClass(), 1,
                             [](rt::DynamicArgs a) { return object(std::make_shared<sys::zip::Reader>(args::at(a, 0))); });
  reader.asRecord()->set("readZip", rt::makeFunction(
                                        [](rt::DynamicArgs a) {
                                          return rt::Reflect::field(sys::zip::Reader::staticClass().value(),
                                                                    "readZip")(args::at(a, 0));
                                        },
                                        1));
  return rt::makeRecord({
      {"Writer", entry(sys::zip::Writer::staticClass(), 1,
                       [](rt::DynamicArgs a) { return object(std::make_shared<sys::zip::Writer>(args::at(a, 0))); })},
      {"Uncompress", only(sys::zip::Uncompress::staticClass())},
      {"Reader", reader},
      {"Compress", only(sys::zip::Compress::staticClass())},
  });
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
  // Counted from here, before the thread exists: a disposal that begins
  // now waits for it instead of finishing under its feet.
  LuaManager::ThreadTicket ticket = manager->threadCreating(parent, chunkName);
  // The thread may outlive its parent's session: what the body holds of it
  // is let go of on the main thread, where the session's objects live,
  // whichever thread lets go of the body last.
  struct Held {
    std::shared_ptr<LuaManager> manager;
    std::shared_ptr<LuaInstance> parent;
    LuaManager::ThreadTicket ticket;
  };
  auto held = rt::ownedByMainThread(Held{manager, parent, ticket});
  auto body = [held, script, chunkName](rt::DynamicArgs) -> rt::Dynamic {
    const auto& [manager, parent, ticket] = *held;
    auto child = manager->makeLuaInstance(rt::Dynamic(), chunkName, nullptr, rt::Dynamic(), parent->get_logLua(),
                                          rt::Dynamic(), parent->luaProject);
    if (!child) {
      manager->threadEnded(ticket);
      return rt::Dynamic();
    }
    // Once the thread is done with its record, what the main thread's
    // program handed it (the project; a stage or a client, which a thread
    // has none of) is let go of on the main thread; the rest, its engine
    // and what its script made, goes at once, here: the record in the
    // turn, the engine's memory without it (what its values hold that
    // others reach ends in the turn as each value goes).
    auto handOver = rt::onExit([&child] {
      std::shared_ptr<LuaLib> engine;
      {
        rt::TurnUse turn;
        rt::onMainThread([project = std::exchange(child->luaProject, rt::Dynamic()),
                          client = std::exchange(child->webClient, rt::Dynamic()),
                          stage = std::exchange(child->luaStage, nullptr)]() mutable {
          project = client = rt::Dynamic();
          stage.reset();
        });
        engine = std::move(child->lua);
        child.reset();
      }
      engine.reset();
    });
    if (!manager->threadStarted(ticket, child)) {
      manager->terminateLuaInstance(child);
      manager->threadEnded(ticket);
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
    manager->threadEnded(ticket);
    return rt::Dynamic();
  };
  try {
    return rt::Dynamic::fromObject(LuaThread::create(rt::makeFunction(body, 0)));
  } catch (...) {
    manager->threadEnded(ticket);
    throw;
  }
}

rt::Dynamic LuaSys::getDeclaration(const std::shared_ptr<LuaManager>& luaManager,
                                   const std::shared_ptr<LuaInstance>& luaInstance) {
  Weak session = luaInstance;
  std::weak_ptr<LuaManager> manager = luaManager;
  auto table = std::make_shared<rt::Record>();
  table->set("DateTools", only(rt::DateTools::staticClass()));
  table->set("Crypto", cryptoTable());
  table->set("FileSystem", only(sys::fileSystemClass()));
  table->set("getStamp", rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(stamp()); }, 0));
  table->set("IO", ioTable());
  rt::Dynamic vm = rt::makeRecord();
  // A page of the web server answers one request: it starts no threads.
  if (!LuaManager::isWebServerClient(luaInstance->webClient)) {
    vm.asRecord()->set("Thread", rt::makeRecord({
                                     {"_", LuaThread::staticClass().value()},
                                     {"create", rt::makeFunction(
                                                    [session, manager](rt::DynamicArgs a) {
                                                      auto r = session.lock();
                                                      auto m = manager.lock();
                                                      if (!r || !m) rt::throwNullReference();
                                                      return startThread(m, r, args::text(a, 0));
                                                    },
                                                    1)},
                                 }));
  }
  table->set("VM", vm);
  table->set("Net", netTable(session));
  table->set("SSL", rt::makeRecord({{"Socket", socketEntry<LuaSSLSocket>(session)}}));
  table->set("Xml", xmlTable());
  table->set("Zip", zipTable());
  table->set("trace", rt::makeFunction(
                        [session](rt::DynamicArgs a) {
                          std::string message = args::string(a, 0, "null");
                          if (auto r = session.lock())
                            r->log(message, 0);
                          else
                            QN_TRACE(message);
                          return rt::Dynamic();
                        },
                        1));
  table->set("getTime", rt::makeFunction(
                          [](rt::DynamicArgs) { return rt::Dynamic::fromNumber(std::trunc(stamp() * 1000.0)); }, 0));
  table->set("Date", entry(rt::Date::staticClass(), 6, [](rt::DynamicArgs a) {
             return object(std::make_shared<rt::Date>(args::integer(a, 0), args::integer(a, 1), args::integer(a, 2),
                                                      args::integer(a, 3), args::integer(a, 4), args::integer(a, 5)));
           }));
  table->set("EReg", entry(rt::EReg::staticClass(), 2, [](rt::DynamicArgs a) {
             return object(std::make_shared<rt::EReg>(args::string(a, 0), args::string(a, 1)));
           }));
  table->set("Json", only(rt::Json::staticClass()));
  table->set("List", entry(rt::List::staticClass(), 0, [](rt::DynamicArgs) { return object(std::make_shared<rt::List>()); }));
  table->set("Utf8", entry(rt::Utf8::staticClass(), 1, [](rt::DynamicArgs a) {
             return object(std::make_shared<rt::Utf8>(args::given(a, 0) ? args::toInt(args::at(a, 0)) : 0));
           }));
  table->set("version", programVersion());
  table->set("sleep", rt::makeFunction(
                        [](rt::DynamicArgs a) {
                          double seconds = args::number(a, 0);
                          // Interruptible: the end of the session wakes it.
                          if (seconds > 0) sys::thread::Thread::sleep(seconds);
                          return rt::Dynamic();
                        },
                        1));
  return rt::Dynamic::fromObject(table);
}

}  // namespace hlua::declare
