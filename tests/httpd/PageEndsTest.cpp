#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hlua/LuaInstance.h"
#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "httpd/WebServer.h"
#include "nme/Assets.h"
#include "nme/app/Headless.h"
#include "rt/Function.h"
#include "rt/ScopeGuard.h"
#include "support/TestUtil.h"
#include "sys/net/Host.h"
#include "sys/net/RawHttp.h"
#include "sys/net/Socket.h"
#include "sys/thread/Mutex.h"

namespace {

namespace fs = std::filesystem;

// Whether a page runs: its session is in the manager's list, read under
// the manager's lock, since the server's worker adds to it.
bool aPageRuns() {
  hlua::LuaManager::lock->acquire();
  const bool runs = !hlua::LuaManager::luaWebSessions.asArray()->items.empty();
  hlua::LuaManager::lock->release();
  return runs;
}

// A folder of its own under the test's temporary directory, gone with it.
struct TempFolder {
  TempFolder() {
    std::string pattern = (fs::path(testing::TempDir()) / "qn-pages-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("Can't make a temporary folder");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Lua pages served from a folder of their own, how a page's request, its
// session's end and the server's own start and stop come out on the wire.
class PageEnds : public testing::Test {
 protected:
  void SetUp() override {
    nme::Assets::setRoot(QN_SOURCE_DIR);
    page("quick.lua", "Lib.Web.Response.writeString('quick ' .. tostring(Lib.Web.Request.queryString.n))\n");
    manager = std::make_shared<hlua::LuaManager>();
  }
  void TearDown() override {
    for (auto& [server, thread] : running) {
      server->shutdown();
      thread.join();
    }
  }
  void page(const std::string& name, const std::string& script) { std::ofstream(dir.path / name) << script; }
  std::shared_ptr<httpd::WebServer> serve(double pageTimeLimit = 30, double idleTimeout = 30) {
    auto server = std::make_shared<httpd::WebServer>("127.0.0.1", 0, dir.path.string(), manager);
    server->nthreads = 2;
    server->changeSettings([&](httpd::WebServer::Settings& s) { s.pageTimeLimit = pageTimeLimit; });
    server->idleTimeout = idleTimeout;
    running.emplace_back(server, std::thread([server] { server->start(); }));
    EXPECT_TRUE(qntest::waitUntil([&] { return server->boundPort() != 0 && server->sock(); }));
    return server;
  }
  static std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

  nme::app::Headless app{100, 100};
  TempFolder dir;
  std::shared_ptr<hlua::LuaManager> manager;
  std::vector<std::pair<std::shared_ptr<httpd::WebServer>, std::thread>> running;
};

// A client may end its side after its last request: each page read is
// answered before the connection closes.
TEST_F(PageEnds, AHalfClosedPipelineOfPagesGetsEveryAnswer) {
  auto server = serve();
  // The loss depends on how the reads fall against the worker's batches:
  // a few rounds of each.
  for (int pages : {10, 10, 10, 40, 40}) {
    SCOPED_TRACE(pages);
    qntest::RawConnection c(server->boundPort());
    std::string all;
    for (int i = 0; i < pages; ++i) all += get("/quick.lua?n=" + std::to_string(i));
    c.send(all);
    ASSERT_EQ(::shutdown(c.socket().fd(), SHUT_WR), 0);
    for (int i = 0; i < pages; ++i) {
      auto r = c.read();
      ASSERT_TRUE(r.complete) << "answer " << i;
      EXPECT_EQ(r.body, "quick " + std::to_string(i));
    }
    EXPECT_TRUE(c.closedByPeer());
  }
}

// A keep-alive request that waits for the worker behind a page looping to
// its time limit is answered, though it waits far past the idle time.
TEST_F(PageEnds, AKeepAliveRequestBehindALoopingPageIsAnswered) {
  page("loop.lua", "Lib.Web.Response.writeString('started')\nwhile true do end\n");
  auto server = serve(1.0, 0.2);
  qntest::RawConnection kept(server->boundPort()), looping(server->boundPort());
  kept.send(get("/quick.lua?n=1"));
  EXPECT_EQ(kept.read().body, "quick 1");
  looping.send(get("/loop.lua"));
  // The loop has begun once its session exists.
  ASSERT_TRUE(qntest::waitUntil(aPageRuns));
  kept.send(get("/quick.lua?n=2"));
  EXPECT_EQ(looping.read().status, 503);
  auto r = kept.read();
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.body, "quick 2");
}

// Keep-alive requests read just after a looping page's, on connections of
// their own, wait for the worker with it, far past the idle time; each is
// answered once the loop is ended at its time limit, and so is the loop.
TEST_F(PageEnds, KeepAliveRequestsSentWithALoopingPageAreAllAnswered) {
  page("loop.lua", "Lib.Web.Response.writeString('started')\nwhile true do end\n");
  auto server = serve(0.5, 0.2);
  constexpr int kept = 16;
  constexpr int rounds = 6;
  int answered = 0, asked = 0, ended = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<qntest::RawConnection>> conns;
    for (int i = 0; i < kept; ++i) {
      conns.push_back(std::make_unique<qntest::RawConnection>(server->boundPort()));
      conns.back()->send(get("/quick.lua?n=" + std::to_string(i)));
      ASSERT_EQ(conns.back()->read().body, "quick " + std::to_string(i));
    }
    qntest::RawConnection looping(server->boundPort());
    looping.send(get("/loop.lua"));
    for (int i = 0; i < kept; ++i) conns[i]->send(get("/quick.lua?n=" + std::to_string(100 + i)));
    if (looping.read().status == 503) ++ended;
    for (int i = 0; i < kept; ++i) {
      auto r = conns[i]->read();
      ++asked;
      if (r.complete && r.body == "quick " + std::to_string(100 + i)) ++answered;
    }
  }
  EXPECT_EQ(answered, asked);
  EXPECT_EQ(ended, rounds);
}

// An answer does not wait behind a long page on the connection's own
// polling thread either when that thread is not the first: the first one
// watches the worker for all of them (the others' idle turns are far away).
TEST_F(PageEnds, AnAnswerOnALaterThreadDoesNotWaitForTheLongPageBehindIt) {
  page("long.lua", "while not io.open('" + (dir.path / "go").string() + "') do end\nLib.Web.Response.writeString('long')\n");
  auto server = std::make_shared<httpd::WebServer>("127.0.0.1", 0, dir.path.string(), manager);
  server->nthreads = 2;
  server->maxSockPerThread = 1;
  server->connectLag = 60;
  running.emplace_back(server, std::thread([server] { server->start(); }));
  ASSERT_TRUE(qntest::waitUntil([&] { return server->boundPort() != 0 && server->sock(); }));
  qntest::RawConnection first(server->boundPort());
  first.send(get("/quick.lua?n=0"));
  EXPECT_EQ(first.read().body, "quick 0");
  qntest::RawConnection later(server->boundPort());
  later.send(get("/quick.lua?n=1") + get("/long.lua"));
  auto quick = later.read();
  std::ofstream(dir.path / "go") << "go";
  EXPECT_EQ(quick.body, "quick 1");
  EXPECT_EQ(later.read().body, "long");
}

// A page read once is kept while the file stays the same: one rewritten in
// the same second at the same size, as a copy that keeps the time of its
// source leaves it, is read afresh.
TEST_F(PageEnds, APageRewrittenInTheSameSecondAtTheSameSizeIsNotServedStale) {
  auto server = serve();
  const fs::path file = dir.path / "same.lua";
  // Long enough ago to be kept; the parts of the second differ.
  const std::time_t second = std::time(nullptr) - 10;
  auto writePage = [&](const std::string& word, long nanoseconds) {
    page("same.lua", "Lib.Web.Response.writeString('" + word + "')\n");
    const struct timespec times[2] = {{second, nanoseconds}, {second, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  };
  qntest::RawConnection c(server->boundPort());
  writePage("one", 100000000);
  for (int i = 0; i < 2; ++i) {
    c.send(get("/same.lua"));
    EXPECT_EQ(c.read().body, "one");
  }
  writePage("two", 200000000);
  c.send(get("/same.lua"));
  EXPECT_EQ(c.read().body, "two");
}

// The inode of the TCP connection from local port from to port to on this
// machine (IPv4 or IPv6), or 0.
unsigned long socketInode(int from, int to) {
  char ends[2][8];
  std::snprintf(ends[0], sizeof(ends[0]), ":%04X", from);
  std::snprintf(ends[1], sizeof(ends[1]), ":%04X", to);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream tcp(table);
    std::string line;
    std::getline(tcp, line);
    while (std::getline(tcp, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, field;
      fields >> slot >> local >> remote;
      if (!local.ends_with(ends[0]) || !remote.ends_with(ends[1])) continue;
      for (int i = 0; i < 6; ++i) fields >> field;
      unsigned long inode = 0;
      fields >> inode;
      return inode;
    }
  }
  return 0;
}

// Whether one of this process's descriptors is the socket.
bool holdsSocket(unsigned long inode) {
  const std::string name = "socket:[" + std::to_string(inode) + "]";
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored).string() == name) return true;
  }
  return false;
}

// Whether this process listens on that loopback port: another process may
// take the port once it is free, which a connection would not tell apart.
bool listensHere(int port) {
  std::ifstream table("/proc/self/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (state != "0A" || local.size() < 5) continue;  // 0A: listening
    if (std::stoi(local.substr(local.find(':') + 1), nullptr, 16) == port && holdsSocket(inode)) return true;
  }
  return false;
}

// A page that leaves a socket open: its session's end shuts the socket down
// at once and closes it after the drain time, while the worker goes on
// with the next pages. Each page's answer comes while its socket is still
// open, and every one is closed in the end.
TEST_F(PageEnds, APageThatLeavesASocketDoesNotHoldTheWorker) {
  sys::net::Socket listener;
  listener.bind(sys::net::Host("127.0.0.1"), 0);
  listener.listen(8);
  listener.setTimeout(5);
  page("leave.lua", "local s = Lib.Sys.Net.Socket.new()\n"
                    "s.connect('127.0.0.1', " + std::to_string(listener.host().port) + ")\n"
                    "local n = Lib.Web.Request.queryString.n\n"
                    "while not io.open('" + (dir.path / "go").string() + "' .. n) do end\n"
                    "Lib.Web.Response.writeString('left ' .. n)\n");
  auto server = serve();
  qntest::RawConnection c(server->boundPort());
  std::string all;
  for (int i = 0; i < 5; ++i) all += get("/leave.lua?n=" + std::to_string(i));
  c.send(all);
  std::vector<unsigned long> sockets;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    auto peer = listener.accept();
    sockets.push_back(socketInode(peer->peer().port, listener.host().port));
    ASSERT_NE(sockets.back(), 0u);
    std::ofstream(dir.path / ("go" + std::to_string(i))) << "go";
    EXPECT_EQ(c.read().body, "left " + std::to_string(i));
    EXPECT_TRUE(holdsSocket(sockets.back())) << "the answer came before the drain time was over";
  }
  for (unsigned long inode : sockets)
    EXPECT_TRUE(qntest::waitUntil([&] { return !holdsSocket(inode); }, std::chrono::seconds(5)));
}

// A stop right after a start ends the server the start brings up, however
// soon it comes.
TEST_F(PageEnds, AStopRightAfterAStartLeavesNoServer) {
  // A port that is free for now.
  int port;
  {
    sys::net::Socket probe;
    probe.bind(sys::net::Host("127.0.0.1"), 0);
    port = probe.host().port;
  }
  auto session = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", nullptr, rt::Dynamic(),
                                          rt::Dynamic(), rt::Dynamic(), rt::Dynamic());
  manager->runLuaInstance("for i = 1, 100 do\n"
                          "  Lib.WebServer.start('127.0.0.1', " + std::to_string(port) + ", '" + dir.path.string() +
                              "', nil)\n"
                          "  Lib.WebServer.stop('127.0.0.1', " + std::to_string(port) + ")\n"
                          "end\n",
                          session);
  // A start still on its way would show within a moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(httpd::WebServer::isStarted("127.0.0.1", port));
  EXPECT_FALSE(listensHere(port)) << "nobody serves the port";
  manager->terminateLuaInstance(session);
}

// A page that stops its own server and starts one on the same port hears
// that it cannot come up: the server it stopped still holds the port
// while the page runs. A start where nothing stands in the way succeeds
// only once its server listens.
TEST_F(PageEnds, APageThatRestartsItsOwnServerHearsThatItCannot) {
  int port;
  {
    sys::net::Socket probe;
    probe.bind(sys::net::Host("127.0.0.1"), 0);
    port = probe.host().port;
  }
  const std::string where = "'127.0.0.1', " + std::to_string(port);
  page("restart.lua", "Lib.WebServer.stop(" + where + ")\n"
                      "local ok, err = pcall(Lib.WebServer.start, " + where + ", '" + dir.path.string() + "', nil)\n"
                      "Lib.Web.Response.writeString(tostring(ok) .. ' ' .. tostring(err))\n");
  std::thread first([&] { httpd::WebServer::run("127.0.0.1", port, dir.path.string(), manager, nullptr); });
  ASSERT_TRUE(qntest::waitUntil([&] {
    auto s = httpd::WebServer::getServer("127.0.0.1", port);
    return s && s->isListening();
  }));
  auto r = qntest::rawRequest(port, get("/restart.lua"));
  first.join();
  EXPECT_EQ(r.body.rfind("false ", 0), 0u) << r.body;
  EXPECT_NE(r.body.find("is stopping"), std::string::npos) << r.body;
  EXPECT_FALSE(httpd::WebServer::isStarted("127.0.0.1", port));

  // From outside the server, the same start waits for nothing and serves.
  auto session = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", nullptr, rt::Dynamic(),
                                          rt::Dynamic(), rt::Dynamic(), rt::Dynamic());
  manager->runLuaInstance("Lib.WebServer.start(" + where + ", '" + dir.path.string() + "', nil)\n", session);
  EXPECT_TRUE(httpd::WebServer::isStarted("127.0.0.1", port));
  auto server = httpd::WebServer::getServer("127.0.0.1", port);
  ASSERT_TRUE(server);
  EXPECT_TRUE(server->isListening()) << "listening as soon as start returned";
  EXPECT_EQ(qntest::rawRequest(port, get("/quick.lua?n=1")).body, "quick 1");
  manager->terminateLuaInstance(session);
  EXPECT_TRUE(qntest::waitUntil([&] { return !httpd::WebServer::isStarted("127.0.0.1", port); }));
}

// A page's script after its first write. Those listed here wait where no
// stop of their engine reaches: a read from a peer that says nothing, one
// long SQL statement on a real file.
struct Waiter {
  const char* name;
  const char* script;  // $PORT: the silent peer; $DB: the database file
};
const Waiter WAITERS[] = {
    {"read.lua", "local s = Lib.Sys.Net.Socket.new()\ns.connect('127.0.0.1', $PORT)\ns.readLine()\n"},
    {"query.lua", "local c = Lib.SQLight.Connection.new('$DB')\n"
                  "c:request('WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r')\n"},
};

// A peer on loopback that takes connections and never speaks.
struct SilentPeer {
  SilentPeer() {
    listener.bind(sys::net::Host("127.0.0.1"), 0);
    listener.listen(8);
    port = listener.host().port;
  }
  sys::net::Socket listener;
  int port = 0;
};

// The text with each name replaced by its value.
std::string withValues(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values)
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
      text.replace(at, name.size(), value);
  return text;
}

std::string waiterScript(const Waiter& w, int port, const fs::path& db) {
  return withValues(std::string("Lib.Web.Response.writeString('started')\n") + w.script,
                    {{"$PORT", std::to_string(port)}, {"$DB", db.string()}});
}

// A stop from a script ends the page running at once, as its time limit
// would: the page is answered that the server stopped, and the stop returns
// without waiting out the limit, whether the page computes, sleeps, waits
// in a read of a silent peer or in a long statement (its sockets are shut
// down and its statement interrupted).
TEST_F(PageEnds, AStopEndsARunningPageAtOnce) {
  SilentPeer silent;
  std::vector<Waiter> rows = {{"loop.lua", "while true do end\n"}, {"sleep.lua", "Lib.Sys.sleep(60)\n"}};
  rows.insert(rows.end(), std::begin(WAITERS), std::end(WAITERS));
  for (const Waiter& row : rows) {
    SCOPED_TRACE(row.name);
    page(row.name, waiterScript(row, silent.port, dir.path / "pages.db"));
    int port;
    {
      sys::net::Socket probe;
      probe.bind(sys::net::Host("127.0.0.1"), 0);
      port = probe.host().port;
    }
    const std::string where = "'127.0.0.1', " + std::to_string(port);
    auto session = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", nullptr, rt::Dynamic(),
                                            rt::Dynamic(), rt::Dynamic(), rt::Dynamic());
    manager->runLuaInstance("Lib.WebServer.start(" + where + ", '" + dir.path.string() + "', nil)\n", session);
    ASSERT_TRUE(httpd::WebServer::isStarted("127.0.0.1", port));
    qntest::RawConnection c(port);
    c.send(get(std::string("/") + row.name));
    ASSERT_TRUE(qntest::waitUntil(aPageRuns));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside its wait
    auto stopper = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "stop", nullptr, rt::Dynamic(),
                                            rt::Dynamic(), rt::Dynamic(), rt::Dynamic());
    auto before = std::chrono::steady_clock::now();
    manager->runLuaInstance("Lib.WebServer.stop(" + where + ")\n", stopper);
    auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_FALSE(httpd::WebServer::isStarted("127.0.0.1", port));
    auto r = c.read();
    EXPECT_EQ(r.status, 503);
    EXPECT_NE(r.body.find("The server was stopped"), std::string::npos) << r.body;
    manager->terminateLuaInstance(stopper);
    manager->terminateLuaInstance(session);
  }
}

// The page time limit ends such a page too: answered that it ran out of
// time, and the server goes on with the next request.
TEST_F(PageEnds, ThePageTimeLimitEndsAPageThatWaitsOnAPeerOrADatabase) {
  SilentPeer silent;
  auto server = serve(0.5);
  for (const Waiter& w : WAITERS) {
    SCOPED_TRACE(w.name);
    page(w.name, waiterScript(w, silent.port, dir.path / "pages.db"));
    qntest::RawConnection c(server->boundPort());
    c.send(get(std::string("/") + w.name) + get("/quick.lua?n=1"));
    auto r = c.read();
    EXPECT_EQ(r.status, 503);
    EXPECT_NE(r.body.find("The page ran out of time"), std::string::npos) << r.body;
    EXPECT_EQ(c.read().body, "quick 1");
  }
}

// A script that takes its running server by name changes what later
// connections take while requests come in: the completion callback, the
// root, the pages' bounds. The main script's callback runs on its own
// thread, through the main loop; a worker's is refused when it is set, as
// the server could not call it; what the server's threads read while it
// runs is refused with a word.
TEST_F(PageEnds, AScriptChangesItsRunningServerWhileRequestsComeIn) {
  std::ofstream(dir.path / "plain.txt") << "static";
  int port;
  {
    sys::net::Socket probe;
    probe.bind(sys::net::Host("127.0.0.1"), 0);
    port = probe.host().port;
  }
  std::mutex m;
  std::vector<std::string> said;
  rt::Dynamic log = rt::makeFunction([&](rt::DynamicArgs a) {
    std::lock_guard lock(m);
    said.push_back(a.empty() ? std::string() : a[0].toString());
    return rt::Dynamic();
  });
  auto heard = [&](const std::string& part) {
    std::lock_guard lock(m);
    for (const std::string& line : said)
      if (line.find(part) != std::string::npos) return true;
    return false;
  };
  auto session = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", nullptr, rt::Dynamic(), log,
                                          rt::Dynamic(), rt::Dynamic());
  const std::string where = "'127.0.0.1', " + std::to_string(port);
  manager->runLuaInstance("Lib.WebServer.start(" + where + ", '" + dir.path.string() + "', nil)\n", session);
  ASSERT_TRUE(httpd::WebServer::isStarted("127.0.0.1", port));
  std::atomic<bool> done{false};
  std::atomic<int> served{0}, failed{0};
  std::vector<std::thread> clients;
  auto joined = rt::onExit([&] {
    done = true;
    for (auto& c : clients) c.join();
  });
  for (int i = 0; i < 4; ++i)
    clients.emplace_back([&, target = i % 2 ? "/plain.txt" : "/quick.lua?n=1"] {
      while (!done) (qntest::rawRequest(port, get(target)).complete ? served : failed)++;
    });
  ASSERT_TRUE(qntest::waitUntil([&] { return served > 50; }));
  manager->runLuaInstance(withValues(R"(
    local s = Lib.Q3D.Utils.Cast.tryClass('httpd.WebServer').getServer(WHERE)
    heard = 0
    for i = 1, 20000 do
      s.onProcessRequestComplete = function(url, code, text) heard = heard + 1 end
      s.pageTimeLimit = 30 + i % 2
      s.pageMemoryMB = 256 + i % 2
      s.root = ROOT
    end
    print('set', s.pageTimeLimit, s.pageMemoryMB)
    for _, name in ipairs({'nthreads', 'port', 'maxBufferSize'}) do print(pcall(function() s[name] = 3 end)) end
    print(pcall(function() s.clientMessage = function() end end))
    Lib.Sys.VM.Thread.create([==[
      local s = Lib.Sys.VM.Thread._.readMessage(true)
      print(pcall(function() s.onProcessRequestComplete = function() print('the worker callback ran') end end))
    ]==]).sendMessage(s)
  )",
                                             {{"WHERE", where}, {"ROOT", "'" + dir.path.string() + "'"}}),
                          session);
  ASSERT_TRUE(qntest::waitUntil([&] { return heard("belongs to the script of another thread"); })) << "the worker";
  auto callbacks = [&] { return session->lua->execute("return heard", "check").asInt(); };
  ASSERT_TRUE(qntest::waitUntil([&] {
    app.stepFrames(1);
    return callbacks() > 20;
  })) << "the callback ran " << callbacks() << " times";
  done = true;
  for (auto& c : clients) c.join();
  clients.clear();
  EXPECT_GT(served.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  std::lock_guard lock(m);
  ASSERT_GE(said.size(), 6u);
  EXPECT_NE(said[0].find("set\t30\t256"), std::string::npos) << said[0];
  for (const char* name : {"nthreads", "port", "maxBufferSize", "clientMessage"}) {
    bool found = false;
    for (const std::string& line : said)
      // "false", then the error at the line that set it
      found |= line.find(": false\t") != std::string::npos &&
               line.find(": A running server keeps its " + std::string(name) + ": it can be changed once") !=
                   std::string::npos;
    EXPECT_TRUE(found) << name;
  }
  for (const std::string& line : said) EXPECT_EQ(line.find("the worker callback ran"), std::string::npos) << line;
  manager->terminateLuaInstance(session);
}

}  // namespace
