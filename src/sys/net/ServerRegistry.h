#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sys/net/ThreadSocketServer.h"

namespace sys::net {

// The program's running web servers, found by host text and port. Every
// operation takes one lock, so servers may come and go on their own threads
// while others look them up or stop them. The web server keeps its list
// here, low enough for the session code to stop every server when it ends.
class ServerRegistry {
 public:
  // Adds the server unless one with its host and port is registered;
  // false when one is.
  static bool addIfAbsent(const std::shared_ptr<ThreadSocketServer>& server);
  // Removes the first occurrence of the server.
  static void remove(const ThreadSocketServer* server);
  // Waits until the server is no longer registered, or until the time;
  // true when it is gone.
  static bool waitRemoved(const ThreadSocketServer* server, std::chrono::steady_clock::time_point until);
  // The first registered server whose host text equals host byte for byte
  // and whose port equals port.
  static std::shared_ptr<ThreadSocketServer> find(const std::string& host, int port);
  // The registered servers in the order they were added; nothing before the
  // first server was ever added.
  static std::optional<std::vector<std::shared_ptr<ThreadSocketServer>>> servers();
  static void setServers(std::optional<std::vector<std::shared_ptr<ThreadSocketServer>>> list);
  // Asks every registered server to shut down; a server whose shutdown
  // fails is reported as "WebServer error: " and its text, and the others
  // still stop.
  static void stopAll();
  // "WebServer error: " and the message, as one line on standard output.
  static void printError(const std::string& message);
};

}  // namespace sys::net
