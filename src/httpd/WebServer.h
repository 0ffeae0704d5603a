#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "rt/Dynamic.h"
#include "sys/net/WebServer.h"

namespace hlua {
class LuaManager;
}

namespace httpd {

struct RootFolder;
class RunningPages;

// The program's web server: serves one root folder through
// httpd::WebServerClient and runs the Lua pages found there with a session
// manager. The class keeps the registry of running servers by host text
// and port: run starts a server (or finds the running one) and keeps the
// calling thread until it stops; stop and stopAll ask servers to shut down.
class WebServer : public sys::net::WebServer {
  QN_OBJECT(WebServer)
 public:
  using Completion = std::function<void(const std::string& url, int code, const std::string& text)>;

  // Fails when nothing exists at root.
  WebServer(std::string host, int port, std::string root, std::shared_ptr<hlua::LuaManager> luaManger);

  // What each connection takes from the server when it is made, so that a
  // change reaches the connections made after it. The server's threads read
  // them while scripts and the program change them: through these, under
  // a lock of their own.
  struct Settings {
    std::string root;
    std::shared_ptr<hlua::LuaManager> luaManger;
    Completion onProcessRequestComplete;
    // When set, a request whose Host header names anything but this
    // machine's loopback (a page that reached the port under a foreign
    // name) is refused with 403 and not processed.
    bool loopbackHostsOnly = false;
    // Bounds of one Lua page: past pageTimeLimit seconds, or once its
    // engine holds more than pageMemoryMB megabytes, the page is ended and
    // answered 503; the server goes on with the next request. 0 lifts a
    // bound.
    double pageTimeLimit = 30;
    int pageMemoryMB = 256;
  };
  Settings settings() const;
  void changeSettings(const std::function<void(Settings&)>& change);

  static std::string name;

  // Prints the start line, then serves until shut down.
  void start() override;
  // Ends the running pages first (each answers that the server stopped),
  // then the server.
  void shutdown() override;

  static void run(const std::optional<std::string>& host, const std::optional<int>& port,
                  const std::optional<std::string>& root, const std::shared_ptr<hlua::LuaManager>& luaManager,
                  const Completion& onProcessRequestComplete);
  static bool isStarted(const std::optional<std::string>& host, const std::optional<int>& port);
  static std::shared_ptr<WebServer> getServer(const std::optional<std::string>& host, int port);
  static void stop(const std::optional<std::string>& host, const std::optional<int>& port);
  static void stopAll();
  static void error(const rt::Dynamic& message);

  // The root as the server keeps it: trimmed, resolved, ending with "/";
  // nothing when no such path exists.
  static std::optional<std::string> normalizeRoot(const std::string& root);
  // Whether host names only this machine's loopback addresses.
  static bool isLoopback(const std::string& host);

  // The root folder opened for the connections (reopened when root changes);
  // null when it cannot be opened.
  std::shared_ptr<const RootFolder> rootFolder();
  // The pages running now, which a shutdown ends.
  const std::shared_ptr<RunningPages>& runningPages() const { return runningPages_; }

 protected:
  bool connectsInPlace() const override;
  // Not with a completion callback: it hears of an answer once it has gone.
  bool holdsAnswers() const override;

 private:
  mutable std::mutex settingsMutex_;
  Settings settings_;
  std::mutex rootMutex_;
  std::shared_ptr<const RootFolder> rootFolder_;
  std::shared_ptr<RunningPages> runningPages_;
};

// Lets the sessions, which stand below the server, start and stop servers
// for their scripts (Lib.WebServer). Calling it again changes nothing.
void installWebService();

}  // namespace httpd
