/*
 * Runs ThreadSocketServer on the loopback address with real sockets and checks framing,
 * disconnection reports, restarting and shutdown. Each test sets its hooks first, then lets
 * Running start the server on a thread of its own, and connects to the port that boundPort
 * reports. Hooks run while the test thread is looking at their results, so these are atomics or
 * sit behind a mutex, and the tests wait for a condition before they compare.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "sys/io/IoError.h"
#include "sys/net/Host.h"
#include "support/TestUtil.h"
#include "sys/net/ThreadSocketServer.h"

namespace {

using sys::net::Socket;
using sys::net::ThreadSocketServer;

// Keeps a server running for the length of a scope. Declare it after the variables that the hooks
// capture: it is then destroyed first, and no hook can touch a variable that is gone.
struct Running {
  explicit Running(std::shared_ptr<ThreadSocketServer> s) : server(std::move(s)) {
    // The thread holds its own shared pointer, so the server lives at least until start returns.
    t = std::thread([s = server] { s->start(); });
    // Listening begins on the other thread, so boundPort is of use only after this wait. EXPECT is
    // needed here because the ASSERT macros return from the function, which a constructor does not
    // allow.
    EXPECT_TRUE(qntest::waitUntil([this] { return server->sock() != nullptr; })) << "the server never listened";
  }
  ~Running() { stop(); }
  void stop() {
    // After a join the thread is no longer joinable, so a test may stop the server itself and the
    // destructor then does nothing.
    if (!t.joinable()) return;
    // The order matters: start returns only once the server is told to stop, so joining first
    // would wait forever.
    server->shutdown();
    t.join();
  }
  std::shared_ptr<ThreadSocketServer> server;
  std::thread t;
};

std::shared_ptr<Socket> connectTo(int port) {
  auto s = std::make_shared<Socket>();
  s->setTimeout(5);
  s->connect(sys::net::Host("127.0.0.1"), port);
  return s;
}

// Messages are lines: framing keeps partial lines for the next read.
TEST(ThreadSocketServer, FramesMessagesAcrossReadsInOrder) {
  // Port 0 lets the system choose a free port, which keeps tests from colliding.
  auto server = std::make_shared<ThreadSocketServer>("127.0.0.1", 0);
  std::mutex m;
  std::vector<std::string> got;
  std::atomic<int> connected{0}, disconnected{0};
  server->clientConnected = [&](const std::shared_ptr<Socket>&) {
    ++connected;
    // This value stands for the connection in the later hooks; clientDisconnected checks that it
    // gets the same one back.
    return rt::Dynamic("client");
  };
  server->clientDisconnected = [&](const rt::Dynamic& c) {
    EXPECT_EQ(c.toString(), "client");
    ++disconnected;
  };
  // The message leaves out the newline but the length counts it: for "one\n" at pos 0, i is 3, the
  // text is "one" and 4 bytes are used. An empty result leaves the bytes in place until more
  // arrive.
  server->readClientMessage = [](const rt::Dynamic&, const std::vector<std::uint8_t>& buf, int pos,
                                 int len) -> std::optional<ThreadSocketServer::Message> {
    for (int i = pos; i < pos + len; ++i)
      if (buf[static_cast<std::size_t>(i)] == '\n')
        return ThreadSocketServer::Message{rt::Dynamic(std::string(buf.begin() + pos, buf.begin() + i)), i - pos + 1};
    return std::nullopt;
  };
  server->clientMessage = [&](const rt::Dynamic&, const rt::Dynamic& msg) {
    std::lock_guard lock(m);
    got.push_back(msg.toString());
  };
  Running run(server);
  {
    auto s = connectTo(server->boundPort());
    // Two whole lines and the start of a third. The pause makes it likely that "thr" is read on
    // its own, but the expected messages are the same if it is not.
    s->write("one\ntwo\nthr");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s->write("ee\n");
    // A line longer than the largest buffer ends the connection.
    s->write(std::string(70000, 'x'));
    // Waits while s is still open, so the disconnection comes from the server and not from this
    // end closing.
    EXPECT_TRUE(qntest::waitUntil([&] { return disconnected > 0; }));
  }
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(disconnected, 1);
  std::lock_guard lock(m);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(ThreadSocketServer, StopClientReportsTheDisconnectionOnce) {
  auto server = std::make_shared<ThreadSocketServer>("127.0.0.1", 0);
  std::atomic<int> disconnected{0};
  std::shared_ptr<Socket> accepted;
  std::mutex m;
  server->clientConnected = [&](const std::shared_ptr<Socket>& s) {
    std::lock_guard lock(m);
    accepted = s;
    return rt::Dynamic();
  };
  server->clientDisconnected = [&](const rt::Dynamic&) { ++disconnected; };
  Running run(server);
  auto s = connectTo(server->boundPort());
  // accepted is read right after this wait and must be set by then, so the test relies on
  // clientConnected having run before the connection is counted.
  ASSERT_TRUE(qntest::waitUntil([&] { return server->connectionCount() > 0; }));
  std::shared_ptr<Socket> peer;
  {
    std::lock_guard lock(m);
    peer = accepted;
  }
  ASSERT_TRUE(peer);
  // The second call names a connection that is already being ended and must not cause a second
  // report.
  server->stopClient(peer);
  server->stopClient(peer);
  ASSERT_TRUE(qntest::waitUntil([&] { return disconnected > 0; }));
  // Once the server has stopped, nothing more can be reported: the count is final.
  run.stop();
  EXPECT_EQ(disconnected, 1);
  EXPECT_THROW(s->input().readByte(), sys::io::Eof);
}

TEST(ThreadSocketServer, BindFailureLeavesTheServerStartable) {
  auto first = std::make_shared<ThreadSocketServer>("127.0.0.1", 0);
  Running run(first);
  int port = first->boundPort();
  auto second = std::make_shared<ThreadSocketServer>("localhost", port);
  try {
    second->start();
    ADD_FAILURE() << "bound twice";
  } catch (const rt::Error& e) {
    // rfind with position 0 yields 0 only if the text starts with this prefix. The system's own
    // message follows it and is not compared, as it varies by platform.
    EXPECT_EQ(std::string(e.what()).rfind("Can't bind socket with host: [localhost] port: [" + std::to_string(port) +
                                              "] message: [",
                                          0),
              0u)
        << e.what();
  }
  EXPECT_FALSE(second->isTerminating());
  // Once the port is free, the same server object starts; a stopped server
  // starts again too.
  run.stop();
  Running again(second);
  EXPECT_EQ(second->boundPort(), port);
  again.stop();
  Running third(second);
  EXPECT_TRUE(second->sock());
}

TEST(ThreadSocketServer, ShutdownBeforeStartOrTwiceDoesNothing) {
  auto server = std::make_shared<ThreadSocketServer>("127.0.0.1", 0);
  // A shutdown with nothing running must leave no mark behind, or the start below would end at
  // once.
  server->shutdown();
  EXPECT_FALSE(server->isTerminating());
  Running run(server);
  server->shutdown();
  server->shutdown();
  // Joins directly because stop would call shutdown once more; the destructor then finds nothing
  // left to join.
  run.t.join();
  EXPECT_FALSE(server->sock());
  EXPECT_EQ(server->threadsDestroyed(), server->nthreads);
}

}  // namespace

namespace {

// Hooks set by name, as a script sets them: the framing sees a byte buffer
// and answers with a record.
TEST(ThreadSocketServer, HooksAreReachableByName) {
  auto server = std::make_shared<ThreadSocketServer>("127.0.0.1", 0);
  // The dynamic value wraps the same server object, so hooks set through it act on the server
  // started below.
  rt::Dynamic self = rt::Dynamic::fromObject(server);
  std::mutex m;
  std::vector<std::string> got;
  // The arguments are the client, the buffer, the position and the length. For "x\nyz\n" the
  // records are "x" with length 2, then "yz" with length 3; a null result means that no whole line
  // is there yet.
  rt::Reflect::setProperty(self, "readClientMessage", rt::makeFunction([](rt::DynamicArgs a) -> rt::Dynamic {
    auto bytes = rt::Conv<std::shared_ptr<rt::Bytes>>::from(a[1]);
    int pos = a[2].asInt(), len = a[3].asInt();
    for (int i = pos; i < pos + len; ++i)
      if (bytes->data[static_cast<std::size_t>(i)] == '\n')
        return rt::makeRecord({{"msg", rt::Dynamic(bytes->getString(static_cast<std::size_t>(pos), static_cast<std::size_t>(i - pos)))},
                               {"len", rt::Dynamic(i - pos + 1)}});
    return rt::Dynamic();
  }));
  rt::Reflect::setProperty(self, "clientMessage", rt::makeFunction([&](rt::DynamicArgs a) {
    std::lock_guard lock(m);
    got.push_back(a[1].toString());
    return rt::Dynamic();
  }));
  EXPECT_TRUE(rt::Reflect::field(self, "readClientMessage").isFunction());
  Running run(server);
  auto s = connectTo(server->boundPort());
  s->write("x\nyz\n");
  EXPECT_TRUE(qntest::waitUntil([&] {
    std::lock_guard lock(m);
    return got.size() >= 2;
  }));
  // The wait above has released the mutex by now; it is not recursive, so the two locks must not
  // overlap.
  std::lock_guard lock(m);
  EXPECT_EQ(got, (std::vector<std::string>{"x", "yz"}));
}

}  // namespace
