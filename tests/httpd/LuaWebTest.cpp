#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "hlua/LuaManager.h"
#include "hlua/SessionTestSupport.h"
#include "httpd/WebServer.h"
#include "nme/Assets.h"
#include "sys/net/RawHttp.h"
#include "sys/net/Socket.h"
#include "support/TestUtil.h"

namespace {

namespace fs = std::filesystem;
using httpd::WebServer;

// Scripts that start servers with Lib.WebServer and pages that answer
// through Lib.Web, over real connections on loopback.
bool canConnect(int port) {
  try {
    sys::net::Socket s;
    s.connect(sys::net::Host("127.0.0.1"), port);
    s.close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

class LuaWeb : public qntest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    nme::Assets::setRoot(QN_SOURCE_DIR);
    root = fs::temp_directory_path() / ("qn-luaweb-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "dir");
    page("dir/page.lua", R"(
      local r, out = Lib.Web.Request, Lib.Web.Response
      local keys = {}
      for k, v in pairs(r.queryString) do keys[#keys + 1] = k .. "=" .. v end
      table.sort(keys)
      local form = {}
      for k, v in pairs(r.form) do form[#form + 1] = k .. "=" .. v end
      table.sort(form)
      out.addHeader("Content-Type", "text/html")
      out.addHeader("Content-Type", "text/plain")
      out.writeString(r.requestType .. "|" .. r.url .. "|" .. r.path .. "|" .. table.concat(keys, ",") .. "|" ..
        table.concat(form, ",") .. "|" .. r.headers["X-Test"] .. "|" .. tostring(Lib.Sys.VM.Thread) .. "|")
      out.writeString(nil)
    )");
    page("split.lua", R"(
      local ok, err = pcall(Lib.Web.Response.redirect, "/x\r\nSet-Cookie: a=b")
      local ok2, err2 = pcall(Lib.Web.Response.addHeader, "X-A", "a\nSet-Cookie: b")
      Lib.Web.Response.writeString(tostring(ok) .. " " .. err:gsub("^[^:]*:%d+: ", "") .. "|" ..
        tostring(ok2) .. " " .. err2:gsub("^[^:]*:%d+: ", ""))
      Lib.Web.Response.redirect("/ok")
    )");
    page("plain.txt", "static");
  }
  void TearDown() override {
    SessionTest::TearDown();
    WebServer::stopAll();
    for (int i = 0; i < 2000 && WebServer::isStarted("127.0.0.1", 0); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    fs::remove_all(root);
  }
  void page(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }
  // The port of the server a script started on 127.0.0.1, port 0, once it listens.
  int waitForServer() {
    for (int i = 0; i < 5000; ++i) {
      auto s = WebServer::getServer("127.0.0.1", 0);
      if (s && s->boundPort() > 0 && s->sock()) return s->boundPort();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  }
  std::string startScript(const std::string& rootText, const std::string& callback = "nil") {
    return "Lib.WebServer.start('127.0.0.1', nil, " + rootText + ", " + callback + ")";
  }
  fs::path root;
};

TEST_F(LuaWeb, PagesReadTheRequestAndWriteTheAnswer) {
  testing::internal::CaptureStdout();
  auto session = run(startScript("'" + root.string() + "'",
                                 "function(path, code, text) print('done', path, code, text) end"));
  int port = waitForServer();
  ASSERT_GT(port, 0);
  auto r = qntest::rawRequest(port, "GET /dir/page.lua?a=1&b=2 HTTP/1.1\r\nHost: x\r\nX-Test: yes\r\n\r\n");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "text/plain");
  EXPECT_EQ(r.body, "GET|dir/page.lua?a=1&b=2|dir/page.lua|a=1,b=2||yes|nil|null");
  r = qntest::rawRequest(port,
                         "POST /dir/page.lua HTTP/1.1\r\nHost: x\r\nX-Test: no\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                         "Content-Length: 11\r\n\r\nname=a+b&n=");
  EXPECT_EQ(r.body, "POST|dir/page.lua|dir/page.lua||n=,name=a b|no|nil|null");
  // No page may split the answer: both attempts fail with a clear error.
  r = qntest::rawRequest(port, "GET /split.lua HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.status, 301);
  EXPECT_EQ(r.header("Location"), "/ok");
  EXPECT_FALSE(r.has("Set-Cookie"));
  EXPECT_EQ(r.body, "false Invalid character in redirect URL|false Invalid character in header value");
  std::string out = testing::internal::GetCapturedStdout();
  // Port 0 is the system's pick, and the start line says which port that is.
  EXPECT_NE(out.find("Starting webserver: 127.0.0.1:" + std::to_string(port) + ":"), std::string::npos) << out;
  // The end-of-request callback runs on the main thread, with the loop.
  // The server calls it once the answer has gone: wait in real time.
  ASSERT_TRUE([&] {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!console.has("split.lua\t301") && std::chrono::steady_clock::now() < until) {
      app->stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return console.has("split.lua\t301");
  }()) << console.all();
  EXPECT_TRUE(console.has("done\tdir/page.lua\t200\tOK")) << console.all();
  EXPECT_TRUE(console.has("done\tsplit.lua\t301\tMoved Permanently")) << console.all();
}

// The server a session started goes with the session; one started by
// another session is left alone.
TEST_F(LuaWeb, ASessionsEndStopsTheServersItStarted) {
  auto first = run(startScript("'" + root.string() + "'") + " print(Lib.WebServer.isStarted('127.0.0.1'))");
  int port = waitForServer();
  ASSERT_GT(port, 0);
  EXPECT_EQ(qntest::rawRequest(port, "GET /plain.txt HTTP/1.1\r\nHost: x\r\n\r\n").body, "static");
  // A second start for the same host and port finds the running server.
  auto second = run(startScript("'" + root.string() + "'"));
  manager->terminateLuaInstance(second);
  EXPECT_TRUE(WebServer::isStarted("127.0.0.1", 0));
  manager->terminateLuaInstance(first);
  EXPECT_FALSE(WebServer::isStarted("127.0.0.1", 0));
  EXPECT_FALSE(canConnect(port));
}

// stop returns once the server has gone and its port is free: a script
// may ask at once whether it runs, and serve the same port again.
TEST_F(LuaWeb, StopReturnsOnceThePortIsFree) {
  std::string rootText = "'" + root.string() + "'";
  auto first = run(startScript(rootText));
  int port = waitForServer();
  ASSERT_GT(port, 0);
  testing::internal::CaptureStdout();
  auto second = run("Lib.WebServer.stop('127.0.0.1', 0) print('stopped', Lib.WebServer.isStarted('127.0.0.1', 0)) "
                    "Lib.WebServer.start('127.0.0.1', " + std::to_string(port) + ", " + rootText + ")");
  EXPECT_TRUE(console.has("stopped\tfalse")) << console.all();
  EXPECT_FALSE(WebServer::isStarted("127.0.0.1", 0));
  std::shared_ptr<WebServer> again;
  for (int i = 0; i < 5000 && !(again && again->isListening()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    again = WebServer::getServer("127.0.0.1", port);
  }
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(again && again->isListening()) << out;
  EXPECT_EQ(out.find("WebServer error"), std::string::npos) << out;
  EXPECT_EQ(qntest::rawRequest(port, "GET /plain.txt HTTP/1.1\r\nHost: x\r\n\r\n").body, "static");
}

TEST_F(LuaWeb, WithoutARootNothingIsServed) {
  for (const std::string& rootText : {std::string("nil"), std::string("'" + (root / "missing").string() + "'")}) {
    testing::internal::CaptureStdout();
    auto session = run(startScript(rootText));
    // The session's end waits for its start to have given up.
    manager->terminateLuaInstance(session);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(WebServer::isStarted("127.0.0.1", 0));
    EXPECT_EQ(out.find("Starting webserver"), std::string::npos) << out;
    EXPECT_NE(out.find(rootText == "nil" ? "WebServer error: No root folder given"
                                         : "WebServer error: Path not found: "),
              std::string::npos)
        << out;
  }
}

// The web app sample serves its form and its Lua page on loopback.
TEST_F(LuaWeb, TheWebAppSampleServesItsPages) {
  std::string script = qntest::readFixture("../../samples/Web/WebApp.lua");
  ASSERT_FALSE(script.empty());
  auto session = run(script, "Web/WebApp.lua");
  EXPECT_TRUE(console.has("The app answered: <p>Thank you, Ada!</p>")) << console.all();
  auto r = qntest::rawRequest(8642, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(r.body.find("<form method=\"post\" action=\"/sign.lua\">"), std::string::npos) << r.body;
  r = qntest::rawRequest(8642, "POST /sign.lua HTTP/1.1\r\nHost: x\r\nContent-Length: 12\r\n\r\nname=%3Cb%3E");
  EXPECT_EQ(r.body, "<p>Thank you, &lt;b&gt;!</p><a href='/'>Back</a>");
  app->stepFrames(3);
  for (const std::string& line : console.lines()) EXPECT_EQ(line.rfind("1|", 0), std::string::npos) << line;
  manager->terminateLuaInstance(session);
  EXPECT_FALSE(WebServer::isStarted("127.0.0.1", 8642));
}

}  // namespace
