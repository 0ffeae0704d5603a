/*
 * Runs real web servers on loopback hosts and checks how WebServer's static calls start, find and
 * stop them. A server is looked up by the host text and port it was asked for, so one started on
 * port 0 stays listed under 0 while its socket listens on a port the system picked. Tests start a
 * server on its own thread, poll until it is bound, and stop it before that thread is joined.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "httpd/WebServer.h"
#include "sys/net/RawHttp.h"

namespace {

namespace fs = std::filesystem;
using httpd::WebServer;

// The process id keeps test processes running side by side apart; tests within one process reuse
// the folder, and each removes it at its end.
fs::path makeRoot() {
  fs::path root = fs::temp_directory_path() / ("qn-httpd-reg-" + std::to_string(::getpid()));
  fs::create_directories(root);
  std::ofstream(root / "a.txt") << "hello";
  return root;
}

// run() on a thread of its own, as every caller does.
struct ServerRun {
  // Captures by value, because the thread outlives the constructor's parameters.
  ServerRun(std::string host, int port, std::string root)
      : t([=] { WebServer::run(host, port, root, nullptr, nullptr); }) {}
  // The join returns only once run() has, so the server must be stopped before this object leaves
  // its scope.
  ~ServerRun() {
    if (t.joinable()) t.join();
  }
  std::thread t;
};

// Takes the port asked for and returns the one bound: asked for 0, it may return 40001. Gives 0
// after 2000 tries with 2 ms pauses, about four seconds.
int waitForPort(const std::string& host, int port) {
  for (int i = 0; i < 2000; ++i) {
    if (auto s = WebServer::getServer(host, port))
      if (s->boundPort() > 0 && s->sock()) return s->boundPort();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 0;
}

void waitStopped(const std::string& host, int port) {
  while (WebServer::isStarted(host, port)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(WebServerRegistry, RunsFindsAndStopsServers) {
  fs::path root = makeRoot();
  EXPECT_FALSE(WebServer::isStarted("127.0.0.1", 0));
  {
    // All three ask for port 0, so only the host text tells them apart.
    ServerRun a("127.0.0.1", 0, root.string()), b("localhost", 0, root.string()), c("127.0.0.2", 0, root.string());
    int pa = waitForPort("127.0.0.1", 0);
    ASSERT_GT(pa, 0);
    ASSERT_GT(waitForPort("localhost", 0), 0);
    ASSERT_GT(waitForPort("127.0.0.2", 0), 0);
    EXPECT_TRUE(WebServer::isStarted("127.0.0.1", 0));
    EXPECT_EQ(WebServer::getServer("127.0.0.1", 0)->settings().root, fs::canonical(root).string() + "/");

    // A second run for a registered host and port returns at once.
    WebServer::run("127.0.0.1", 0, root.string(), nullptr, nullptr);

    // Connects to pa, since 0 is only the port the server is listed under.
    auto r = qntest::rawRequest(pa, "GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello");

    WebServer::stop("localhost", 0);
    waitStopped("localhost", 0);
    EXPECT_TRUE(WebServer::isStarted("127.0.0.1", 0));
    WebServer::stopAll();
    waitStopped("127.0.0.1", 0);
    waitStopped("127.0.0.2", 0);
  }
  EXPECT_FALSE(WebServer::isStarted("127.0.0.1", 0));
  fs::remove_all(root);
}

TEST(WebServerRegistry, ServerIsFoundByHostTextAndPort) {
  fs::path root = makeRoot();
  ServerRun a("127.0.0.1", 0, root.string());
  int port = waitForPort("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  // The same port under another host text is another server, whose bind fails.
  testing::internal::CaptureStdout();
  // The first server is listed under port 0, so this pair is still free and run() gets as far as
  // the bind. It returns when that fails, so it needs no thread.
  WebServer::run("localhost", port, root.string(), nullptr, nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Starting webserver: localhost:" + std::to_string(port)), std::string::npos) << out;
  EXPECT_NE(out.find("WebServer error: Can't bind socket with host: [localhost] port: [" + std::to_string(port) +
                     "] message: ["),
            std::string::npos)
      << out;
  EXPECT_FALSE(WebServer::isStarted("localhost", port));
  WebServer::stopAll();
  waitStopped("127.0.0.1", 0);
  fs::remove_all(root);
}

TEST(WebServerRegistry, RootMustExist) {
  fs::path root = makeRoot();
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"/no/such/folder", "WebServer error: Path not found: /no/such/folder\n"},
      {"", "WebServer error: Path not found: \n"},
      {std::nullopt, "WebServer error: No root folder given\n"},
  };
  for (const auto& [given, printed] : cases) {
    testing::internal::CaptureStdout();
    WebServer::run("127.0.0.1", 0, given, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);
    EXPECT_FALSE(WebServer::isStarted("127.0.0.1", 0));
  }
  // Blanks around an existing folder are trimmed; the real path is kept.
  WebServer s("127.0.0.1", 0, "  " + (root / ".").string() + "\t\n", nullptr);
  EXPECT_EQ(s.settings().root, fs::canonical(root).string() + "/");
  fs::remove_all(root);
}

TEST(WebServerRegistry, StopAndStopAllBeforeAnyRunDoNothing) {
  WebServer::stop(std::nullopt, std::nullopt);
  WebServer::stopAll();
  EXPECT_FALSE(WebServer::isStarted(std::nullopt, std::nullopt));
}

}  // namespace
