#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "sys/net/WebServer.h"
#include "sys/net/WebServerClient.h"

namespace qntest {

// A connection whose answer is written by the test.
class ScriptedClient : public sys::net::WebServerClient {
 public:
  using Script = std::function<void(ScriptedClient&)>;
  ScriptedClient(std::shared_ptr<sys::net::Socket> s, Script script)
      : sys::net::WebServerClient(std::move(s)), script_(std::move(script)) {}
  void processRequest(const std::shared_ptr<sys::net::HTTPRequest>& req,
                      const std::optional<std::string>& root) override {
    sys::net::WebServerClient::processRequest(req, root);
    script_(*this);
  }

 private:
  Script script_;
};

// A sys::net::WebServer on 127.0.0.1 and a port of the system's choosing,
// running on a thread of its own until the fixture goes.
class RunningServer {
 public:
  explicit RunningServer(ScriptedClient::Script script,
                         const std::function<void(sys::net::WebServer&)>& configure = nullptr)
      : server(std::make_shared<sys::net::WebServer>("127.0.0.1", 0)) {
    server->nthreads = 2;
    server->clientConnected = [script](const std::shared_ptr<sys::net::Socket>& s) {
      return rt::Dynamic::fromObject(std::make_shared<ScriptedClient>(s, script));
    };
    if (configure) configure(*server);
    thread_ = std::thread([s = server] { s->start(); });
    while (server->boundPort() == 0 || !server->sock()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    port = server->boundPort();
  }
  ~RunningServer() {
    server->shutdown();
    thread_.join();
  }

  std::shared_ptr<sys::net::WebServer> server;
  int port = 0;

 private:
  std::thread thread_;
};

}  // namespace qntest
