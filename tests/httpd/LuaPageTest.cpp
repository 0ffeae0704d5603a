#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <sys/socket.h>

#include "db/SqliteConnection.h"
#include "hlua/DefaultLuaVars.h"
#include "hlua/LuaInstance.h"
#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "hlua/declare/LuaProject.h"
#include "httpd/WebServer.h"
#include "nme/Assets.h"
#include "nme/app/Headless.h"
#include "rt/Function.h"
#include "support/TestUtil.h"
#include "sys/io/IoError.h"
#include "sys/net/Host.h"
#include "sys/net/RawHttp.h"
#include "sys/net/Socket.h"

namespace {

namespace fs = std::filesystem;

// Server pages, each run in a session of its own on the server's thread.
class LuaPages : public testing::Test {
 protected:
  void SetUp() override {
    nme::Assets::setRoot(QN_SOURCE_DIR);
    root = fs::temp_directory_path() / ("qn-luapages-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    page("echo.lua",
         "local r = Lib.Web.Request\n"
         "Lib.Web.Response.addHeader('Content-Type', 'text/plain')\n"
         "print('not in the answer')\n"
         "Lib.Web.Response.writeString(r.requestType .. ' ' .. r.path .. ' ' .. r.url .. ' a=' .. tostring(r.queryString.a)"
         " .. ' b=' .. tostring(r.form.b) .. ' h=' .. tostring(r.headers['X-Test']))\n");
    page("fail.lua", "error('boom')\n");
    page("quiet.lua", "local x = 1\n");
    page("away.lua", "Lib.Web.Response.redirect('/elsewhere')\n");
    page("split.lua", "Lib.Web.Response.addHeader('X-A', 'a\\r\\nSet-Cookie: b')\n");
    manager = std::make_shared<hlua::LuaManager>();
    server = std::make_shared<httpd::WebServer>("127.0.0.1", 0, root.string(), manager);
    server->nthreads = 2;
    t = std::thread([s = server] { s->start(); });
    while (server->boundPort() == 0 || !server->sock()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    port = server->boundPort();
  }
  void TearDown() override {
    server->shutdown();
    t.join();
    fs::remove_all(root);
  }
  void page(const std::string& name, const std::string& script) { std::ofstream(root / name) << script; }
  qntest::RawResponse request(const std::string& text) { return qntest::rawRequest(port, text); }

  nme::app::Headless app{100, 100};
  fs::path root;
  std::shared_ptr<hlua::LuaManager> manager;
  std::shared_ptr<httpd::WebServer> server;
  std::thread t;
  int port = 0;
};

TEST_F(LuaPages, ReadTheRequestAndWriteTheAnswer) {
  auto r = request("GET /echo.lua?a=%41%20b+c HTTP/1.1\r\nHost: x\r\nX-Test: yes\r\n\r\n");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "text/plain");
  EXPECT_EQ(r.body, "GET echo.lua echo.lua?a=%41%20b+c a=A b c b=nil h=yes");
  r = request("POST /ech%6f.lua HTTP/1.1\r\nHost: x\r\nContent-Length: 16\r\n\r\nb=caf%C3%A9+au+l");
  // The path and target stay as sent; the values are decoded.
  EXPECT_EQ(r.body, "POST ech%6f.lua ech%6f.lua a=nil b=caf\xc3\xa9 au l h=nil");
  EXPECT_TRUE(hlua::LuaManager::luaWebSessions.isArray() ? hlua::LuaManager::luaWebSessions.asArray()->items.empty()
                                                          : true);
}

TEST_F(LuaPages, FailuresEmptyPagesAndRedirects) {
  auto r = request("GET /fail.lua HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.statusLine, "HTTP/1.1 500 Lua exception");
  EXPECT_EQ(r.header("Content-Type"), "text/plain");
  // The script's message stays in the program's log.
  EXPECT_EQ(r.body, "Error: 500\r\nStatus: Lua exception\r\n");

  r = request("GET /quiet.lua HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "unknown/unknown");
  EXPECT_EQ(r.header("Content-Length"), "0");

  r = request("GET /away.lua HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.status, 301);
  EXPECT_EQ(r.header("Location"), "/elsewhere");

  // A page cannot split the answer's header block.
  r = request("GET /split.lua HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.status, 500);
  EXPECT_FALSE(r.has("Set-Cookie"));
}

// A page is run only for a head that names one host (RFC 9112, 3.2):
// with two Host headers it would see one of them, and a host or port
// with more in it names no one host. Each of those, and a line ended by
// a lone CR, which would hold the connection waiting, is a 400 that ends
// the connection.
TEST_F(LuaPages, ARequestHeadThatNamesNoOneHostIsRefused) {
  page("host.lua", "Lib.Web.Response.writeString(tostring(Lib.Web.Request.headers['Host']))\n");
  const std::string self = "127.0.0.1:" + std::to_string(port);
  const std::pair<std::string, int> cases[] = {
      {"GET /host.lua HTTP/1.1\r\nHost: " + self + "\r\n\r\n", 200},
      {"GET /host.lua HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n\r\n", 400},
      {"GET /host.lua HTTP/1.1\r\nHost: evil.example\r\nhost: 127.0.0.1\r\n\r\n", 400},
      {"GET /host.lua HTTP/1.1\r\n\r\n", 400},
      {"GET /host.lua HTTP/1.1\r\nHost: \r\n\r\n", 400},
      {"GET /host.lua HTTP/1.1\r\nHost: 127.0.0.1 evil\r\n\r\n", 400},
      {"GET /host.lua HTTP/1.1\r\nHost: a@evil.example\r\n\r\n", 400},
      {"GET /host.lua HTTP/1.1\rHost: " + self + "\r\r", 400},
  };
  for (const auto& [head, status] : cases) {
    SCOPED_TRACE(head);
    qntest::RawConnection c(port);
    c.send(head);
    auto r = c.read();
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.status, status);
    if (status == 200) {
      EXPECT_EQ(r.body, self);
      continue;
    }
    EXPECT_EQ(r.header("Connection"), "close");
    EXPECT_TRUE(c.closedByPeer());
  }
}

TEST_F(LuaPages, APageThatNeverEndsOrGrowsForEverIsEndedWith503) {
  server->changeSettings([](httpd::WebServer::Settings& s) {
    s.pageTimeLimit = 0.5;
    s.pageMemoryMB = 32;
  });
  page("loop.lua", "while true do end\n");
  // Neither a caught error nor a loop around it keeps the page alive.
  page("grow.lua",
       "while true do pcall(function() local t = {} while true do t[#t + 1] = string.rep('y', 100000) .. #t end end) "
       "end\n");
  // One allocation far past the bound, which the engine refuses at once:
  // 2 GB, and 4 GB (a count past an int is not the engine's, hence the
  // two steps).
  page("huge.lua", "local s = string.rep('z', 2e9)\nLib.Web.Response.writeString(#s)\n");
  page("huger.lua", "local s = string.rep(string.rep('z', 1000), 4e6)\nLib.Web.Response.writeString(#s)\n");
  page("small.txt", "static");
  struct Case {
    const char* target;
    const char* why;
  };
  for (const Case& c : {Case{"/loop.lua", "time"}, Case{"/grow.lua", "memory"}, Case{"/huge.lua", "memory"},
                      Case{"/huger.lua", "memory"}}) {
    SCOPED_TRACE(c.target);
    // A static request on another connection does not wait for the page.
    qntest::RawConnection pageCnx(port), fileCnx(port);
    pageCnx.send(std::string("GET ") + c.target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fileCnx.send("GET /small.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(fileCnx.read().body, "static");
    if (c.target == std::string("/loop.lua")) {
      char byte;
      EXPECT_LT(::recv(pageCnx.socket().fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT), 0) << "the page has ended already";
    }
    auto r = pageCnx.read();
    EXPECT_EQ(r.statusLine, "HTTP/1.1 503 Service Unavailable");
    EXPECT_NE(r.body.find(std::string("out of ") + c.why), std::string::npos) << r.body;
  }
  EXPECT_EQ(request("GET /echo.lua HTTP/1.1\r\nHost: x\r\n\r\n").status, 200);
}

// Files are answered where their request was read, pages on the worker:
// on one connection the answers still come in the order of the requests,
// whether they arrived together or one while the page before ran.
TEST_F(LuaPages, AConnectionsAnswersKeepTheOrderOfItsRequests) {
  page("slow.lua", "for i = 1, 3e6 do end\nLib.Web.Response.writeString('page')\n");
  page("small.txt", "static");
  const std::string pageReq = "GET /slow.lua HTTP/1.1\r\nHost: x\r\n\r\n", fileReq = "GET /small.txt HTTP/1.1\r\nHost: x\r\n\r\n";
  qntest::RawConnection together(port);
  together.send(pageReq + fileReq + pageReq + fileReq + fileReq);
  for (const char* body : {"page", "static", "page", "static", "static"}) EXPECT_EQ(together.read().body, body);
  qntest::RawConnection apart(port);
  apart.send(pageReq);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  apart.send(fileReq);
  EXPECT_EQ(apart.read().body, "page");
  EXPECT_EQ(apart.read().body, "static");
}

// A finished answer is not kept waiting behind a long page: with the
// polling thread's idle turn far away, the quick page's answer still comes
// while the long one runs (it ends only once the test has read it).
TEST_F(LuaPages, AnAnswerDoesNotWaitForTheLongPageBehindIt) {
  page("quick.lua", "Lib.Web.Response.writeString('quick')\n");
  page("long.lua", "while not io.open('" + (root / "go").string() + "') do end\nLib.Web.Response.writeString('long')\n");
  auto lagging = std::make_shared<httpd::WebServer>("127.0.0.1", 0, root.string(), manager);
  lagging->nthreads = 1;
  lagging->connectLag = 60;
  std::thread running([s = lagging] { s->start(); });
  ASSERT_TRUE(qntest::waitUntil([&] { return lagging->boundPort() != 0 && lagging->sock(); }));
  qntest::RawConnection c(lagging->boundPort());
  c.send("GET /quick.lua HTTP/1.1\r\nHost: x\r\n\r\nGET /long.lua HTTP/1.1\r\nHost: x\r\n\r\n");
  auto quick = c.read();
  std::ofstream(root / "go") << "go";
  EXPECT_EQ(quick.body, "quick");
  EXPECT_EQ(c.read().body, "long");
  lagging->shutdown();
  running.join();
}

}  // namespace

namespace {

TEST_F(LuaPages, ScriptsStartAndStopServers) {
  std::vector<std::string> lines;
  std::mutex m;
  rt::Dynamic log = rt::makeFunction([&](rt::DynamicArgs a) {
    std::lock_guard lock(m);
    lines.push_back(a.empty() ? std::string() : a[0].toString());
    return rt::Dynamic();
  });
  auto runScript = [&](const std::string& script) {
    auto session = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", nullptr, rt::Dynamic(), log,
                                            rt::Dynamic(), rt::Dynamic());
    manager->runLuaInstance(script, session);
    return session;
  };
  // The server lives while the session that started it does.
  auto starter = runScript("Lib.WebServer.start('127.0.0.2', 0, '" + root.string() + "', nil)");
  std::shared_ptr<httpd::WebServer> started;
  for (int i = 0; i < 2000 && !(started && started->boundPort() > 0 && started->sock()); ++i) {
    started = httpd::WebServer::getServer("127.0.0.2", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(started);
  auto r = qntest::RawConnection(started->boundPort(), "127.0.0.2");
  r.send("GET /quiet.lua HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.read().status, 200);
  manager->terminateLuaInstance(
      runScript("print(Lib.WebServer.isStarted('127.0.0.2', 0)) Lib.WebServer.stop('127.0.0.2', 0)"));
  while (httpd::WebServer::isStarted("127.0.0.2", 0)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  manager->terminateLuaInstance(starter);
  std::lock_guard lock(m);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("true"), std::string::npos) << lines.back();
}

}  // namespace

// A page reads the open project's files through Lib.Project, as the run
// view's scripts do.
TEST_F(LuaPages, PagesReadTheOpenProjectThroughLibProject) {
  std::string path = root.string() + "-project.quarnel";
  std::remove(path.c_str());
  auto connection = std::make_shared<db::SqliteConnection>(path);
  for (const char* sql : {
           "CREATE TABLE ProjectStructure (id INTEGER PRIMARY KEY, parentId INTEGER, name TEXT, extension TEXT, "
           "flag INTEGER, deleted INTEGER)",
           "CREATE TABLE ProjectStructureContent (content_id INTEGER PRIMARY KEY, content BLOB)",
           "INSERT INTO ProjectStructure VALUES (1, -1, 'data', NULL, 0, NULL)",
           "INSERT INTO ProjectStructure VALUES (2, 1, 'greeting', 'txt', 0, NULL)",
           "INSERT INTO ProjectStructureContent VALUES (2, CAST('hello from the project' AS BLOB))",
       })
    connection->request(sql);
  hlua::DefaultLuaVars::set_connection(connection);
  page("project.lua",
       "Lib.Web.Response.addHeader('Content-Type', 'text/plain')\n"
       "Lib.Web.Response.writeString(tostring(Lib.Project.isExported) .. ' ' .. Lib.Project.getText('/data/greeting.txt')"
       " .. ' ' .. tostring(Lib.Project.getBytes('/data/greeting.txt').length))\n");
  auto r = request("GET /project.lua HTTP/1.1\r\nHost: x\r\n\r\n");
  hlua::DefaultLuaVars::set_connection(nullptr);
  connection->close();
  std::remove(path.c_str());
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, "false hello from the project 22");
}

namespace {

// A page kept from an earlier request is read again once its file changes:
// to a text of the same length, with its time set back, or replaced by
// another file of the same length and time.
TEST_F(LuaPages, AnEditedPageIsReadAgain) {
  fs::path file = root / "edited.lua";
  auto write = [&](const fs::path& to, const std::string& word, std::optional<fs::file_time_type> time) {
    std::ofstream(to) << "Lib.Web.Response.writeString('" << word << "')\n";
    if (time) fs::last_write_time(to, *time);
  };
  auto get = [&] { return request("GET /edited.lua HTTP/1.1\r\nHost: x\r\n\r\n").body; };
  auto now = fs::file_time_type::clock::now();
  write(file, "first", now - std::chrono::seconds(100));
  EXPECT_EQ(get(), "first");
  EXPECT_EQ(get(), "first");
  write(file, "secnd", now - std::chrono::seconds(50));
  EXPECT_EQ(get(), "secnd");
  EXPECT_EQ(get(), "secnd");
  // Changed twice within a moment, the file system's clock may not move.
  write(file, "third", std::nullopt);
  EXPECT_EQ(get(), "third");
  write(file, "forth", std::nullopt);
  EXPECT_EQ(get(), "forth");
  write(file, "fifth", now - std::chrono::seconds(20));
  EXPECT_EQ(get(), "fifth");
  write(root / "other.tmp", "sixth", fs::last_write_time(file));
  fs::rename(root / "other.tmp", file);
  EXPECT_EQ(get(), "sixth");
}

std::size_t openFiles() {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

// What a page opened goes with its session: sockets, timers, servers and
// database connections (a page starts no threads).
TEST_F(LuaPages, APageLeavesNothingBehind) {
  sys::net::Socket listener;
  listener.bind(sys::net::Host("127.0.0.1"), 0);
  listener.listen(4);
  std::string db = root.string() + "/page.db";
  page("grab.lua", "local s = Lib.Sys.Net.Socket.new()\n"
                   "s.connect('127.0.0.1', " + std::to_string(listener.host().port) + ")\n"
                   "local t = Lib.Media.Utils.Timer.new(1000, 0)\n"
                   // the loop's own "timer" events refuse a page's listener
                   "t.addEventListener('mine', function() end)\n"
                   "t:start()\n"
                   "Lib.WebServer.start('127.0.0.3', 0, '" + root.string() + "', nil)\n"
                   "local c = Lib.SQLight.Connection.new('" + db + "')\n"
                   "c.request('CREATE TABLE IF NOT EXISTS t (x)', nil)\n"
                   "Lib.Web.Response.writeString('grabbed')\n");
  // Each time its socket's peer sees the end, its server is gone, and no
  // session is left; what the first one set up for the whole program (a
  // timer's thread, say) is counted before the others.
  auto grab = [&] {
    auto r = request("GET /grab.lua HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(r.body, "grabbed");
    auto peer = listener.accept();
    peer->setTimeout(5);
    EXPECT_THROW(peer->input().readByte(), sys::io::Eof) << "the page's socket is closed";
    EXPECT_FALSE(httpd::WebServer::isStarted("127.0.0.3", 0));
    EXPECT_TRUE(hlua::LuaManager::luaWebSessions.asArray()->items.empty());
  };
  grab();
  std::size_t before = openFiles();
  for (int i = 0; i < 3; ++i) grab();
  // The server closes the last request's connection on its own time.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (openFiles() > before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LE(openFiles(), before) << "no file, socket or database left open";
  std::remove(db.c_str());
}

// Every key of a page's Lib, walked whole, is a main session's: but for
// the 3D table, which a page gets as one that refuses use, the web table,
// which only a page's session fills, and the threads a page cannot start.
TEST_F(LuaPages, APagesLibHasTheKeysOfAMainSessions) {
  const std::string dump = R"lua(
local onPath, lines = {}, {}
local function dump(t, path)
  if onPath[t] then return end
  onPath[t] = true
  for k, v in pairs(t) do
    local p = path .. "." .. tostring(k)
    lines[#lines + 1] = p .. "=" .. type(v)
    if type(v) == "table" then dump(v, p) end
  end
  onPath[t] = nil
end
dump(Lib, "Lib")
table.sort(lines)
local kept = {}
for _, line in ipairs(lines) do
  if not line:find("^Lib%.Q3D%.") and not line:find("^Lib%.Web%.") and not line:find("^Lib%.Sys%.VM%.") then
    kept[#kept + 1] = line
  end
end
return table.concat(kept, "\n")
)lua";
  page("dump.lua", "Lib.Web.Response.writeString((function() " + dump + " end)())\n");
  auto r = request("GET /dump.lua HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.status, 200);
  auto session = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", nullptr, rt::Dynamic(), rt::Dynamic(),
                                          rt::Dynamic(), hlua::declare::LuaProject::getDeclaration());
  manager->runLuaInstance("", session);
  std::string main = session->lua->execute(dump, rt::Dynamic("dump")).toString();
  manager->terminateLuaInstance(session);
  EXPECT_GT(std::count(main.begin(), main.end(), '\n'), 100);
  EXPECT_NE(main.find("Lib.Q3D=table"), std::string::npos);
  EXPECT_EQ(r.body, main);
}

}  // namespace
