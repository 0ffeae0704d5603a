#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include "sys/net/RawHttp.h"
#include "sys/net/ServerFixture.h"
#include "support/TestUtil.h"

namespace {

using qntest::RawConnection;
using qntest::RunningServer;
using qntest::ScriptedClient;

// Answers with the request's path, its query and form values.
void echo(ScriptedClient& c) {
  std::string out = c.request->url;
  for (const auto& [k, v] : c.request->params) out += " q:" + k + "=" + v.value_or("<null>");
  for (const auto& [k, v] : c.request->posts) out += " f:" + k + "=" + v.value_or("<null>");
  c.writeString(out);
  c.finalize();
}

TEST(WebServer, KeepAlivePipelinedAndSplitRequests) {
  RunningServer srv(echo);
  RawConnection conn(srv.port);
  // Two requests in one write, then one that arrives a few bytes at a time.
  conn.send("GET /one HTTP/1.1\r\nHost: h\r\n\r\nPOST /two HTTP/1.1\r\nHost: h\r\nContent-Length: 7\r\n\r\na=1&b=2");
  auto r1 = conn.read();
  auto r2 = conn.read();
  EXPECT_EQ(r1.body, "one");
  EXPECT_EQ(r2.body, "two f:a=1 f:b=2");
  const std::string third = "GET /three?x=%41%20b+c HTTP/1.1\r\nHost: h\r\n\r\n";
  for (std::size_t i = 0; i < third.size(); i += 5) {
    conn.send(third.substr(i, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  auto r3 = conn.read();
  EXPECT_EQ(r3.status, 200);
  EXPECT_EQ(r3.body, "three q:x=A b c");
  EXPECT_FALSE(r3.has("Connection"));
  // The connection stays open until the client asks to close it.
  conn.send("GET /four HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  auto r4 = conn.read();
  EXPECT_EQ(r4.body, "four");
  EXPECT_EQ(r4.header("Connection"), "close");
  EXPECT_TRUE(conn.closedByPeer());
}

TEST(WebServer, BadRequestsGetTheirStatusAndAClosedConnection) {
  const std::pair<std::string, int> cases[] = {
      {"GARBAGE\r\n\r\n", 400},
      {"GET / HTTP/1.0\r\n\r\n", 505},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"HEAD / HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"get / HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"GET http://h/ HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"GET /a b HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\nNo colon here\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\n Folded: line\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\nBad Name: x\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 12x\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n", 413},
      // A body within the room, but not with its head.
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 65530\r\n\r\n", 413},
      {"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'x') + "\r\n\r\n", 431},
      {"GET /" + std::string(70000, 'a'), 431},
      {"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
      {"GET / HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
  };
  RunningServer srv(echo);
  for (const auto& [bytes, status] : cases) {
    SCOPED_TRACE(bytes.substr(0, 40));
    RawConnection conn(srv.port);
    // A request that follows a refused one on the same connection is not answered.
    conn.send(bytes + "GET /after HTTP/1.1\r\nHost: x\r\n\r\n");
    auto r = conn.read();
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.header("Connection"), "close");
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    EXPECT_EQ(r.body.substr(0, 12), "Error: " + std::to_string(status) + "\r\n");
    if (status == 405) {
      EXPECT_EQ(r.header("Allow"), "GET, POST");
    }
    EXPECT_TRUE(conn.closedByPeer());
    EXPECT_EQ(conn.leftover(), "");
  }
  // The server is still answering.
  EXPECT_EQ(qntest::rawRequest(srv.port, "GET /ok HTTP/1.1\r\nHost: x\r\n\r\n").body, "ok");
}

// A page that stops its own server, as the end of a sign-in does, while
// its connection waits for the answer: the connection ends after the page,
// so what the page writes after the stop still goes out whole.
TEST(WebServer, APageThatStopsItsServerStillSendsItsAnswer) {
  std::atomic<bool> disconnected{false};
  std::atomic<bool> endedDuringPage{false};
  std::weak_ptr<sys::net::WebServer> self;
  qntest::RawResponse r;
  bool closed = false;
  {
    // Gone at the end of the block: the page has ended by then.
    RunningServer srv(
        [&](ScriptedClient& c) {
          auto server = self.lock();
          server->shutdown();
          // The polling threads let go of the connection; give the one that
          // held it the moment it takes to end it, were it to.
          while (server->connectionCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          for (int i = 0; i < 100 && !disconnected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          endedDuringPage = disconnected.load();
          c.writeString("stopped");
          c.finalize();
        },
        [&](sys::net::WebServer& s) { s.clientDisconnected = [&](const rt::Dynamic&) { disconnected = true; }; });
    self = srv.server;
    RawConnection conn(srv.port);
    conn.send("GET /stop HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    r = conn.read();
    closed = conn.closedByPeer();
  }
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.body, "stopped");
  EXPECT_TRUE(closed);
  EXPECT_FALSE(endedDuringPage);
}

TEST(WebServer, ASlowReaderDoesNotHoldUpOthers) {
  const std::string big(8 * 1024 * 1024, 'z');
  RunningServer srv([&](ScriptedClient& c) {
    c.writeString(c.request->url == "big" ? big : "small");
    c.finalize();
  });
  // A peer that asks for 8 MB and reads none of it for now.
  RawConnection slow(srv.port);
  slow.send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(qntest::rawRequest(srv.port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n").body, "small");
  // It still gets all of its answer when it reads at last.
  auto r = slow.read();
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.body.size(), big.size());
}

TEST(WebServer, IdleAndStalledPeersAreEnded) {
  RunningServer srv(echo, [](sys::net::WebServer& s) {
    s.idleTimeout = 0.3;
    s.requestTimeout = 0.3;
  });
  RawConnection stalled(srv.port);
  stalled.send("GET /never HTTP/1.1\r\nHost:");
  RawConnection idle(srv.port);
  idle.send("GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(idle.read().body, "x");
  EXPECT_EQ(qntest::rawRequest(srv.port, "GET /y HTTP/1.1\r\nHost: x\r\n\r\n").body, "y");
  EXPECT_TRUE(stalled.closedByPeer());
  EXPECT_TRUE(idle.closedByPeer());
}

// A peer may end its side after its last request: every request read is
// answered before the connection closes, those whose answers the worker
// still holds back to send together too.
TEST(WebServer, AHalfClosedPipelineGetsEveryAnswer) {
  RunningServer srv(echo);
  struct Case {
    int requests;
    bool lastAsksToClose;
  };
  // The loss depends on how the reads fall against the worker's batches:
  // a few rounds of each.
  for (const Case& c : {Case{10, false}, Case{10, false}, Case{10, false}, Case{40, false}, Case{40, false},
                        Case{10, true}, Case{10, true}}) {
    SCOPED_TRACE(std::to_string(c.requests) + (c.lastAsksToClose ? " closing" : ""));
    RawConnection conn(srv.port);
    std::string all;
    for (int i = 0; i < c.requests; ++i)
      all += "GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n" +
             (c.lastAsksToClose && i == c.requests - 1 ? "Connection: close\r\n" : "") + "\r\n";
    conn.send(all);
    ASSERT_EQ(::shutdown(conn.socket().fd(), SHUT_WR), 0);
    for (int i = 0; i < c.requests; ++i) {
      auto r = conn.read();
      ASSERT_TRUE(r.complete) << "answer " << i;
      EXPECT_EQ(r.body, std::to_string(i));
    }
    EXPECT_TRUE(conn.closedByPeer());
  }
}

// The peer ends its side while the answers to everything it asked for are
// queued but not taken yet (it has not read): they all go before the close.
TEST(WebServer, AHalfClosedConnectionGetsTheAnswersStillQueued) {
  const std::string big(3 << 20, 'b');
  std::atomic<int> answered{0};
  RunningServer srv([&](ScriptedClient& c) {
    c.writeString(c.request->url + big);
    c.finalize();
    ++answered;
  });
  constexpr int requests = 5;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    answered = 0;
    RawConnection conn(srv.port);
    std::string all;
    for (int i = 0; i < requests; ++i) all += "GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    conn.send(all);
    // Every answer is queued, more than the sockets between hold.
    ASSERT_TRUE(qntest::waitUntil([&] { return answered.load() == requests; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::shutdown(conn.socket().fd(), SHUT_WR), 0);
    // The server reads the end before the peer reads anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < requests; ++i) {
      auto r = conn.read();
      ASSERT_TRUE(r.complete) << "answer " << i << ", " << r.body.size() << " bytes";
      EXPECT_TRUE(r.body == std::to_string(i) + big) << "answer " << i;
    }
    EXPECT_TRUE(conn.closedByPeer());
  }
}

// Idleness counts from the answer: a request that waits for the worker
// behind a long one is answered, however long it waits.
TEST(WebServer, ARequestWaitingForTheWorkerIsNotIdle) {
  std::atomic<bool> running{false}, go{false};
  RunningServer srv(
      [&](ScriptedClient& c) {
        if (c.request->url == "long") {
          running = true;
          while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        c.writeString(c.request->url);
        c.finalize();
      },
      [](sys::net::WebServer& s) { s.idleTimeout = 0.2; });
  struct Release {
    std::atomic<bool>& go;
    ~Release() { go = true; }
  } release{go};
  RawConnection kept(srv.port), longOne(srv.port);
  kept.send("GET /first HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(kept.read().body, "first");
  longOne.send("GET /long HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(qntest::waitUntil([&] { return running.load(); }));
  kept.send("GET /behind HTTP/1.1\r\nHost: x\r\n\r\n");
  // Past the idle time the waiting request is still there to be answered.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  go = true;
  EXPECT_EQ(longOne.read().body, "long");
  auto r = kept.read();
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.body, "behind");
}

TEST(WebServer, ConnectionsBeyondTheThreadsRoomAreToldToComeBack) {
  RunningServer srv(echo, [](sys::net::WebServer& s) {
    s.nthreads = 1;
    s.maxSockPerThread = 2;
  });
  RawConnection a(srv.port), b(srv.port);
  a.send("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
  b.send("GET /b HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(a.read().body, "a");
  EXPECT_EQ(b.read().body, "b");
  RawConnection c(srv.port);
  c.send("GET /c HTTP/1.1\r\nHost: x\r\n\r\n");
  auto r = c.read();
  EXPECT_EQ(r.statusLine, "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(r.header("Retry-After"), "1");
  EXPECT_EQ(r.header("Connection"), "close");
  EXPECT_TRUE(c.closedByPeer());
  EXPECT_EQ(srv.server->connectionCount(), 2);
}

TEST(WebServer, AThousandConnectionsAtOnceAreAllAnswered) {
  RunningServer srv(echo, [](sys::net::WebServer& s) {
    s.nthreads = 10;
    // A burst beyond the accept backlog waits for the peers' own retries,
    // seconds each: the room is what is tried here.
    s.numConnections = 1024;
  });
  // Both ends of every connection are open here: twice the descriptors.
  const int count = qntest::loopbackConnections(1000);
  std::vector<std::unique_ptr<RawConnection>> conns;
  for (int i = 0; i < count; ++i) conns.push_back(std::make_unique<RawConnection>(srv.port));
  for (auto& c : conns) c->send("GET /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  int ok = 0, busy = 0;
  for (auto& c : conns) {
    auto r = c->read();
    ASSERT_TRUE(r.complete) << ok << " answered, " << busy << " busy";
    if (r.status == 200) ++ok;
    if (r.status == 503) ++busy;
  }
  EXPECT_EQ(ok + busy, count);
  // The room is what it was: ten threads of 64.
  EXPECT_GE(ok, std::min(count, 640));
}

}  // namespace
