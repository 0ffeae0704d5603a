/*
 * Keeps the process-wide list of servers, at most one added per host and port through addIfAbsent.
 * One mutex guards the list, and a condition variable wakes waitRemoved whenever remove or
 * setServers may have taken a server out. stopAll shuts down the servers of a snapshot, without
 * holding the mutex.
 */
#include "sys/net/ServerRegistry.h"

#include "rt/Turn.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace sys::net {

namespace {

std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}

// Told whenever a server leaves the list.
std::condition_variable& registryChanged() {
  static std::condition_variable cv;
  return cv;
}

bool listedLocked(const ThreadSocketServer* server);

// No list and an empty list are distinct states: the list is absent until the first addIfAbsent or
// setServers, and stays present, though empty, once its last server is removed.
std::optional<std::vector<std::shared_ptr<ThreadSocketServer>>>& registryList() {
  static std::optional<std::vector<std::shared_ptr<ThreadSocketServer>>> list;
  return list;
}

std::shared_ptr<ThreadSocketServer> findLocked(const std::string& host, int port) {
  auto& list = registryList();
  if (!list) return nullptr;
  for (const auto& s : *list)
    if (s->host == host && s->port == port) return s;
  return nullptr;
}

bool listedLocked(const ThreadSocketServer* server) {
  auto& list = registryList();
  return list && std::any_of(list->begin(), list->end(), [&](const auto& s) { return s.get() == server; });
}

}  // namespace

// The search and the append share one lock, so two threads cannot both claim the same host and
// port.
bool ServerRegistry::addIfAbsent(const std::shared_ptr<ThreadSocketServer>& server) {
  std::lock_guard lock(registryMutex());
  if (findLocked(server->host, server->port)) return false;
  auto& list = registryList();
  if (!list) list.emplace();
  list->push_back(server);
  return true;
}

void ServerRegistry::remove(const ThreadSocketServer* server) {
  std::lock_guard lock(registryMutex());
  auto& list = registryList();
  if (!list) return;
  auto it = std::find_if(list->begin(), list->end(), [&](const auto& s) { return s.get() == server; });
  if (it != list->end()) list->erase(it);
  registryChanged().notify_all();
}

bool ServerRegistry::waitRemoved(const ThreadSocketServer* server, std::chrono::steady_clock::time_point until) {
  rt::Waiting waiting;  // the server's threads may need the turn to end
  // Declared after waiting and so destroyed before it: the mutex is free again by the time the
  // waiting scope ends.
  std::unique_lock lock(registryMutex());
  rt::mayBlock();
  // The condition is checked before the first sleep, so a server that is not listed returns true
  // at once. False means it was still listed at the deadline.
  return registryChanged().wait_until(lock, until, [&] { return !listedLocked(server); });
}

std::shared_ptr<ThreadSocketServer> ServerRegistry::find(const std::string& host, int port) {
  std::lock_guard lock(registryMutex());
  return findLocked(host, port);
}

std::optional<std::vector<std::shared_ptr<ThreadSocketServer>>> ServerRegistry::servers() {
  std::lock_guard lock(registryMutex());
  return registryList();
}

void ServerRegistry::setServers(std::optional<std::vector<std::shared_ptr<ThreadSocketServer>>> list) {
  std::lock_guard lock(registryMutex());
  registryList() = std::move(list);
  registryChanged().notify_all();
}

void ServerRegistry::stopAll() {
  // Works on a copy: a shutdown that leads to remove can take the mutex and erase from the list
  // without disturbing this loop. The copy's shared pointers also keep each server alive
  // meanwhile.
  auto list = servers();
  if (!list) return;
  for (const auto& s : *list) {
    // A failing shutdown is printed and the loop goes on, so the remaining servers are still
    // stopped.
    try {
      s->shutdown();
    } catch (const std::exception& e) {
      printError(e.what());
    }
  }
}

void ServerRegistry::printError(const std::string& message) {
  std::string line = "WebServer error: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace sys::net
