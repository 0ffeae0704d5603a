#pragma once

#include <memory>

#include "rt/Dynamic.h"

namespace hlua {

class LuaManager;

// The embedded web server as the sessions use it (Lib.WebServer, the pages'
// sessions). The server stands in the layer above the sessions, since its
// pages run in them: it installs itself here at start (httpd::installWebService).
class WebService {
 public:
  virtual ~WebService() = default;

  // Serves root on host and port until stopped, on the calling thread.
  virtual void run(const rt::Dynamic& host, const rt::Dynamic& port, const rt::Dynamic& root,
                   const std::shared_ptr<LuaManager>& luaManager, const rt::Dynamic& onProcessRequestComplete) = 0;
  virtual bool isStarted(const rt::Dynamic& host, const rt::Dynamic& port) = 0;
  virtual void stop(const rt::Dynamic& host, const rt::Dynamic& port) = 0;
  // Stops every server that runs, when a run is disposed.
  virtual void stopAll() = 0;
  // Whether the value is one of the server's connections.
  virtual bool isClient(const rt::Dynamic& value) = 0;

  static void install(std::shared_ptr<WebService> service);
  // Null when the program has no web server.
  static std::shared_ptr<WebService> installed();
};

}  // namespace hlua
