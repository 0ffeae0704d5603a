#include "httpd/WebServer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

#include "hlua/LuaManager.h"
#include "hlua/WebService.h"
#include "httpd/WebServerClient.h"
#include "nme/app/MainLoop.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Function.h"
#include "rt/Reflect.h"
#include "sys/net/Host.h"
#include "sys/net/ServerRegistry.h"

namespace httpd {

namespace {

using sys::net::ServerRegistry;

constexpr const char* DEFAULT_HOST = "localhost";
constexpr int DEFAULT_PORT = 2000;
// How long stop waits for a server to end beyond its pages' time limit.
constexpr auto STOP_PATIENCE = std::chrono::seconds(5);
// How long a stopping server waits for the pages it ended to answer.
constexpr auto PAGES_PATIENCE = std::chrono::seconds(2);

std::string trimmed(const std::string& s) {
  auto blank = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

void printLine(const std::string& text) {
  std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The connection factory; root, manager and callback are read per
// connection. It touches nothing but a copy of the server's settings, so
// the accept thread may call it.
struct Factory {
  WebServer* server;
  rt::Dynamic operator()(const std::shared_ptr<sys::net::Socket>& s) const {
    WebServer::Settings now = server->settings();
    auto c = std::make_shared<WebServerClient>(s, now.root, now.luaManger);
    c->rootFolder = server->rootFolder();
    c->runningPages = server->runningPages();
    c->onProcessRequestComplete = std::move(now.onProcessRequestComplete);
    c->loopbackHostsOnly = now.loopbackHostsOnly;
    c->pageTimeLimit = now.pageTimeLimit;
    c->pageMemoryLimit = now.pageMemoryMB > 0 ? static_cast<std::size_t>(now.pageMemoryMB) << 20 : 0;
    return rt::Dynamic::fromObject(c);
  }
};

// A script's function set as the callback runs on its script's thread, as
// the one given to Lib.WebServer.start does: the main script's comes
// through the main loop, and another thread's, which nothing could call
// there, is refused at once. The program's own functions are called where
// the answer was sent.
WebServer::Completion completionOf(const rt::Dynamic& v) {
  if (!v.isFunction()) return nullptr;
  if (!rt::scriptHomeOf(v)) return rt::Conv<WebServer::Completion>::from(v);
  rt::refuseOffMainCallback(v, "the completion callbacks of a web server's script");
  return [v](const std::string& url, int code, const std::string& text) {
    nme::app::MainLoop::post([v, url, code, text] {
      if (!rt::scriptHomeOf(v)->ended()) v(url, code, text);
    });
  };
}

}  // namespace

std::string WebServer::name = "Lua Server";

std::optional<std::string> WebServer::normalizeRoot(const std::string& root) {
  std::string t = trimmed(root);
  if (t.empty()) return std::nullopt;
  char resolved[PATH_MAX];
  if (!::realpath(t.c_str(), resolved)) return std::nullopt;
  std::string out = resolved;
  if (out.empty() || (out.back() != '/' && out.back() != '\\')) out += "/";
  return out;
}

bool WebServer::isLoopback(const std::string& host) {
  try {
    sys::net::Host h(host);
    if (h.isIPv6()) return h.toString() == "::1";
    return (h.ip() >> 24) == 127;
  } catch (const std::exception&) {
    return false;
  }
}

WebServer::WebServer(std::string host_, int port_, std::string root_, std::shared_ptr<hlua::LuaManager> luaManger_)
    : sys::net::WebServer(std::move(host_), port_), runningPages_(std::make_shared<RunningPages>()) {
  auto r = normalizeRoot(root_);
  if (!r) throw rt::Error("Path not found: " + root_);
  settings_.root = *r;
  settings_.luaManger = std::move(luaManger_);
  clientConnected = Factory{this};
}

WebServer::Settings WebServer::settings() const {
  std::lock_guard lock(settingsMutex_);
  return settings_;
}

void WebServer::changeSettings(const std::function<void(Settings&)>& change) {
  std::lock_guard lock(settingsMutex_);
  change(settings_);
}

bool WebServer::connectsInPlace() const { return clientConnected.target<Factory>() != nullptr; }

bool WebServer::holdsAnswers() const {
  bool completes;
  {
    std::lock_guard lock(settingsMutex_);
    completes = static_cast<bool>(settings_.onProcessRequestComplete);
  }
  return !completes && sys::net::WebServer::holdsAnswers();
}

std::shared_ptr<const RootFolder> WebServer::rootFolder() {
  std::string root = settings().root;
  std::lock_guard lock(rootMutex_);
  if (!rootFolder_ || rootFolder_->path != root) {
    int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    rootFolder_ = fd < 0 ? nullptr : std::make_shared<const RootFolder>(root, fd);
  }
  return rootFolder_;
}

void WebServer::start() {
  auto startLine = [this](int shownPort) {
    std::string root = settings().root;
    printLine("Starting webserver: " + host + ":" + std::to_string(shownPort) + ":" + root);
    if (!isLoopback(host))
      printLine("WebServer warning: " + host + " is not a loopback address; " + root +
                " can be read from other machines");
  };
  // For port 0 the system picks the port: the start line waits for the
  // bind, so that it names the port actually bound.
  if (port == 0)
    onListening = [this, startLine] { startLine(boundPort()); };
  else
    startLine(port);
  runningPages_->reopen();
  sys::net::WebServer::start();
}

void WebServer::shutdown() {
  if (auto manager = settings().luaManger) runningPages_->stopAll(*manager, PAGES_PATIENCE);
  sys::net::WebServer::shutdown();
}

void WebServer::run(const std::optional<std::string>& host_, const std::optional<int>& port_,
                    const std::optional<std::string>& root, const std::shared_ptr<hlua::LuaManager>& luaManager,
                    const Completion& onComplete) {
  std::string host = host_.value_or(DEFAULT_HOST);
  int port = port_.value_or(DEFAULT_PORT);
  // A server needs a folder named by its starter: no folder is served by default.
  if (!root) {
    error(rt::Dynamic(std::string("No root folder given")));
    return;
  }
  if (!normalizeRoot(*root)) {
    error(rt::Dynamic("Path not found: " + *root));
    return;
  }
  if (ServerRegistry::find(host, port)) return;
  std::shared_ptr<WebServer> server;
  try {
    server = std::make_shared<WebServer>(host, port, *root, luaManager);
  } catch (const std::exception& e) {
    error(rt::Dynamic(std::string(e.what())));
    return;
  }
  if (!ServerRegistry::addIfAbsent(server)) return;
  server->changeSettings([&](Settings& s) { s.onProcessRequestComplete = onComplete; });
  try {
    server->start();
  } catch (const std::exception& e) {
    error(rt::Dynamic(std::string(e.what())));
  }
  ServerRegistry::remove(server.get());
}

bool WebServer::isStarted(const std::optional<std::string>& host, const std::optional<int>& port) {
  return ServerRegistry::find(host.value_or(DEFAULT_HOST), port.value_or(DEFAULT_PORT)) != nullptr;
}

std::shared_ptr<WebServer> WebServer::getServer(const std::optional<std::string>& host, int port) {
  if (!host) return nullptr;
  return std::dynamic_pointer_cast<WebServer>(ServerRegistry::find(*host, port));
}

void WebServer::stop(const std::optional<std::string>& host, const std::optional<int>& port) {
  auto s = ServerRegistry::find(host.value_or(DEFAULT_HOST), port.value_or(DEFAULT_PORT));
  if (!s) return;
  // A page of the server stopping it cannot wait: the server waits for it.
  bool wait = !s->ownsCallingThread();
  // The server ends once its pages have: a running one may take its time limit.
  auto* web = dynamic_cast<WebServer*>(s.get());
  double pageLimit = web ? web->settings().pageTimeLimit : 0;
  double limit = WebServerClient::limitsTime(pageLimit) ? pageLimit : 30;
  auto until = std::chrono::steady_clock::now() + STOP_PATIENCE + std::chrono::milliseconds(static_cast<long long>(limit * 1000));
  // A server still binding hears no shutdown yet: it is asked once it listens.
  while (wait && !s->isListening()) {
    if (ServerRegistry::waitRemoved(s.get(), std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(2))))
      return;
    if (std::chrono::steady_clock::now() >= until) return;
  }
  try {
    s->shutdown();
  } catch (const std::exception& e) {
    error(rt::Dynamic(std::string(e.what())));
  }
  // Returns once the server is gone from the registry: its threads have
  // ended and its port is closed, so the same port can be served again.
  if (wait) ServerRegistry::waitRemoved(s.get(), until);
}

void WebServer::stopAll() { ServerRegistry::stopAll(); }

void WebServer::error(const rt::Dynamic& message) { ServerRegistry::printError(message.toString()); }

namespace {

// A field of the settings, read and written by name under their lock, and
// listed with the class's fields.
template <class V>
void setting(rt::ClassBuilder<WebServer>& c, std::string name, V WebServer::Settings::*mp) {
  rt::Member m;
  m.name = std::move(name);
  m.kind = rt::MemberKind::Field;
  m.get = [mp](rt::Object* o) { return rt::Conv<V>::to(static_cast<WebServer*>(o)->settings().*mp); };
  m.set = [mp](rt::Object* o, const rt::Dynamic& v) {
    V value = rt::Conv<V>::from(v);
    static_cast<WebServer*>(o)->changeSettings([&](WebServer::Settings& s) { s.*mp = std::move(value); });
    return rt::Conv<V>::to(static_cast<WebServer*>(o)->settings().*mp);
  };
  c.info().add(std::move(m));
}

}  // namespace

QN_REGISTER_CLASS(WebServer, "httpd.WebServer", sys::net::WebServer) {
  using W = WebServer;
  c.ctor<std::string, int, std::string, std::shared_ptr<hlua::LuaManager>>();
  setting(c, "root", &W::Settings::root);
  setting(c, "luaManger", &W::Settings::luaManger);
  setting(c, "pageTimeLimit", &W::Settings::pageTimeLimit);
  setting(c, "pageMemoryMB", &W::Settings::pageMemoryMB);
  c.propFn(
      "onProcessRequestComplete",
      [](rt::Object* o) { return rt::Conv<W::Completion>::to(static_cast<W*>(o)->settings().onProcessRequestComplete); },
      [](rt::Object* o, const rt::Dynamic& v) {
        W::Completion f = completionOf(v);
        static_cast<W*>(o)->changeSettings([&](W::Settings& s) { s.onProcessRequestComplete = std::move(f); });
        return v;
      });
  c.staticField("name", &W::name);
  c.staticProp(
      "servers",
      +[]() -> rt::Dynamic {
        auto list = ServerRegistry::servers();
        if (!list) return rt::Dynamic();
        auto a = std::make_shared<rt::Array>();
        for (const auto& s : *list) a->items.push_back(rt::Dynamic::fromObject(s));
        return rt::Dynamic::fromObject(a);
      },
      +[](rt::Dynamic v) {
        if (v.isNull()) {
          ServerRegistry::setServers(std::nullopt);
          return;
        }
        std::vector<std::shared_ptr<sys::net::ThreadSocketServer>> list;
        if (rt::Array* a = v.asArray())
          for (const auto& item : a->items)
            if (auto s = rt::Conv<std::shared_ptr<W>>::from(item)) list.push_back(s);
        ServerRegistry::setServers(std::move(list));
      });
  c.staticMethod("run", &W::run);
  c.staticMethod("isStarted", &W::isStarted);
  c.staticMethod("getServer", &W::getServer);
  c.staticMethod("stop", &W::stop);
  c.staticMethod("stopAll", &W::stopAll);
  c.staticMethod("error", &W::error);
}

namespace {

// What the sessions' Lib.WebServer asks for, through the statics above:
// the arguments come from Lua and convert as they do by name.
class Service final : public hlua::WebService {
 public:
  void run(const rt::Dynamic& host, const rt::Dynamic& port, const rt::Dynamic& root,
           const std::shared_ptr<hlua::LuaManager>& luaManager, const rt::Dynamic& onProcessRequestComplete) override {
    statics("run")(host, port, root, rt::Dynamic::fromObject(luaManager), onProcessRequestComplete);
  }
  bool isStarted(const rt::Dynamic& host, const rt::Dynamic& port) override {
    return statics("isStarted")(host, port).asBool();
  }
  void stop(const rt::Dynamic& host, const rt::Dynamic& port) override { statics("stop")(host, port); }
  void stopAll() override { WebServer::stopAll(); }
  bool isClient(const rt::Dynamic& value) override {
    const rt::ClassInfo* c = value.isNull() ? nullptr : rt::Type::getClass(value);
    return c && c->isSubclassOf(WebServerClient::staticClass());
  }

 private:
  static rt::Dynamic statics(const char* name) { return rt::Reflect::field(WebServer::staticClass().value(), name); }
};

}  // namespace

void installWebService() { hlua::WebService::install(std::make_shared<Service>()); }

}  // namespace httpd
