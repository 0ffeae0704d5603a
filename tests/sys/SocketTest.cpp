#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "rt/Turn.h"
#include "sys/io/IoError.h"
#include "sys/net/Host.h"
#include "sys/net/Poll.h"
#include "sys/net/Socket.h"
#include "sys/thread/Thread.h"

using sys::io::Eof;
using sys::io::IoError;
using sys::io::IoErrorKind;
using sys::net::Host;
using sys::net::Poll;
using sys::net::Socket;
using sys::thread::Thread;

namespace {

const Host& loopback() {
  static Host h("127.0.0.1");
  return h;
}

std::shared_ptr<Socket> listening() {
  auto s = std::make_shared<Socket>();
  s->bind(loopback(), 0);
  s->listen(8);
  return s;
}

std::shared_ptr<Socket> connectTo(const Socket& server) {
  auto c = std::make_shared<Socket>();
  c->connect(loopback(), server.host().port);
  return c;
}

// A connected pair on loopback.
std::pair<std::shared_ptr<Socket>, std::shared_ptr<Socket>> pair() {
  auto server = listening();
  auto client = connectTo(*server);
  auto accepted = server->accept();
  return {client, accepted};
}

IoErrorKind kindOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const IoError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no IoError";
  return IoErrorKind::Custom;
}

}  // namespace

TEST(HostTest, ResolvesWithoutTheNetwork) {
  Host lo("127.0.0.1");
  EXPECT_EQ(lo.ip(), 0x7F000001u);
  EXPECT_EQ(lo.toString(), "127.0.0.1");
  EXPECT_FALSE(lo.isIPv6());
  EXPECT_EQ(lo.reverse(), "localhost");
  Host named("localhost");
  EXPECT_EQ(named.host, "localhost");
  EXPECT_EQ(named.toString(), "127.0.0.1") << "IPv4 comes first";
  Host six("::1");
  EXPECT_TRUE(six.isIPv6());
  EXPECT_EQ(six.ip(), 0u);
  EXPECT_EQ(six.toString(), "::1");
  EXPECT_THROW(Host(""), rt::Error);
  EXPECT_FALSE(Host::localhost().empty());
}

TEST(SocketTest, EchoServerThread) {
  auto server = listening();
  int port = server->host().port;
  auto main = Thread::current();
  Thread::create([server, main] {
    auto c = server->accept();
    c->setFastSend(true);
    try {
      for (;;) c->output().writeString(c->input().readLine() + "\n");
    } catch (const Eof&) {
      main->sendMessage("peer closed");
    }
    c->close();
  });

  Socket client;
  client.connect(loopback(), port);
  client.custom = "mine";
  EXPECT_EQ(client.peer().port, port);
  EXPECT_EQ(client.peer().host->toString(), "127.0.0.1");
  EXPECT_NE(client.host().port, port);
  client.write("hello\nsecond line\n");
  EXPECT_EQ(client.input().readLine(), "hello");
  EXPECT_EQ(client.input().readLine(), "second line");

  std::string big(300000, 'x');
  Thread::create([&client, big, main] {
    client.write(big + "\n");
    main->sendMessage("written");
  });
  EXPECT_EQ(client.input().readLine().size(), big.size()) << "writes larger than the socket buffers";
  EXPECT_EQ(Thread::readMessage(true).asString(), "written");

  client.shutdown(false, true);
  EXPECT_EQ(Thread::readMessage(true).asString(), "peer closed");
  EXPECT_THROW(client.input().readByte(), Eof);
  EXPECT_EQ(client.custom.asString(), "mine");
  client.close();
  EXPECT_EQ(kindOf([&] { client.write("x"); }), IoErrorKind::Custom);
}

TEST(SocketTest, NonBlockingAcceptAndReadRaiseBlocked) {
  auto server = listening();
  server->setBlocking(false);
  EXPECT_EQ(kindOf([&] { server->accept(); }), IoErrorKind::Blocked);

  auto client = connectTo(*server);
  Poll poll(1);
  EXPECT_EQ(poll.poll({server}, 5).size(), 1u) << "a pending connection is readable";
  auto accepted = server->accept();
  accepted->setBlocking(false);
  std::uint8_t buf[4];
  EXPECT_EQ(kindOf([&] { accepted->input().readBytes(buf, 0, 4); }), IoErrorKind::Blocked);

  accepted->setBlocking(true);
  accepted->setTimeout(0.05);
  EXPECT_EQ(kindOf([&] { accepted->input().readBytes(buf, 0, 4); }), IoErrorKind::Blocked) << "time-out";
}

// A time-out past any wait (inf, a century and more, past the clock's
// range) means none: the read waits for the peer; nan and negatives are
// no time-out too. A time-out within range still ends a wait.
TEST(SocketTest, ATimeOutPastAnyWaitIsNoTimeOut) {
  const double none[] = {std::numeric_limits<double>::infinity(), 1e300, 1e19, 4e9,
                         std::numeric_limits<double>::quiet_NaN(), -1e300};
  for (double seconds : none) {
    SCOPED_TRACE(seconds);
    auto [client, accepted] = pair();
    accepted->setTimeout(seconds);
    std::thread late([c = client] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      c->write("late");
    });
    std::uint8_t buf[4] = {};
    EXPECT_NO_THROW(accepted->input().readFullBytes(buf, 0, 4));
    late.join();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "late");
  }
  auto [client, accepted] = pair();
  accepted->setTimeout(0.05);
  std::uint8_t buf[1];
  EXPECT_EQ(kindOf([&] { accepted->input().readBytes(buf, 0, 1); }), IoErrorKind::Blocked);
}

TEST(SocketTest, PollReportsReadySockets) {
  auto [a1, b1] = pair();
  auto [a2, b2] = pair();
  Poll poll(2);
  EXPECT_TRUE(poll.poll({b1, b2}, 0.02).empty());

  a2->write("x");
  auto ready = poll.poll({b1, b2}, 5);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0], b2);
  EXPECT_EQ(b2->input().readByte(), 'x');

  a1->close();
  ready = poll.poll({b1, b2}, 5);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0], b1);
  EXPECT_THROW(b1->input().readByte(), Eof);

  b2->close();
  ready = poll.poll({b1, b2}, -1);
  EXPECT_EQ(ready.size(), 2u) << "a closed socket is ready and its read raises";
  EXPECT_EQ(kindOf([&] { poll.poll({b1, b2, a2}, 0); }), IoErrorKind::Overflow);
}

TEST(SocketTest, ShutdownWakesABlockedReader) {
  auto [client, accepted] = pair();
  auto main = Thread::current();
  auto reader = accepted;
  Thread::create([reader, main] {
    try {
      reader->input().readByte();
      main->sendMessage("read");
    } catch (const Eof&) {
      main->sendMessage("eof");
    }
  });
  accepted->shutdown(true, true);
  EXPECT_EQ(Thread::readMessage(true).asString(), "eof");
  EXPECT_THROW(client->input().readByte(), Eof);
}

TEST(SocketTest, CloseFromAnotherThreadWakesABlockedReader) {
  auto [client, accepted] = pair();
  auto main = Thread::current();
  auto reader = accepted;
  Thread::create([reader, main] {
    try {
      reader->input().readByte();
      main->sendMessage("read");
    } catch (const Eof&) {
      main->sendMessage("ended");
    } catch (const IoError&) {
      main->sendMessage("ended");  // closed before the read began
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the read block
  accepted->close();
  // Should the close not wake it, the peer's close does, so that a failure cannot hang the run.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::atomic<bool> rescued{false};
  std::thread rescue([&, peer = client] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
      rescued = true;
      peer->close();
    }
  });
  EXPECT_EQ(Thread::readMessage(true).asString(), "ended");
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_one();
  rescue.join();
  EXPECT_FALSE(rescued) << "close left the reader blocked";
}

// An accept that one thread waits in, closed by another, each holding the
// turn as a script's call does: the close returns at once and the accept
// says the socket was closed.
TEST(SocketTest, CloseFromAnotherThreadEndsABlockedAccept) {
  rt::shareObjects();  // as the first Lua thread's start does
  auto server = listening();
  const int port = server->host().port;
  std::mutex m;
  std::condition_variable cv;
  std::string ended;
  std::thread acceptor([&] {
    std::string outcome = "accepted";
    {
      rt::TurnUse turn;
      try {
        server->accept();
      } catch (const IoError& e) {
        outcome = e.what();
      }
    }
    std::lock_guard lock(m);
    ended = outcome;
    cv.notify_all();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the accept block
  auto start = std::chrono::steady_clock::now();
  {
    rt::TurnUse turn;
    server->close();
  }
  auto took = std::chrono::steady_clock::now() - start;
  std::unique_lock lock(m);
  if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return !ended.empty(); })) {
    lock.unlock();
    Socket knock;  // so that a failure cannot hang the run
    try {
      knock.connect(loopback(), port);
    } catch (const IoError&) {
    }
    lock.lock();
    cv.wait(lock, [&] { return !ended.empty(); });
    ADD_FAILURE() << "close left the accept blocked";
  }
  lock.unlock();
  acceptor.join();
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(ended, "Socket is closed");
}

TEST(SocketTest, WaitForReadAndInterrupt) {
  auto [client, accepted] = pair();
  auto main = Thread::current();
  auto waiter = Thread::create([accepted, main] {
    accepted->waitForRead();
    main->sendMessage(accepted->input().readByte());
    try {
      accepted->waitForRead();
      main->sendMessage("woke");
    } catch (const sys::thread::Interrupted&) {
      main->sendMessage("interrupted");
    }
  });
  client->write("z");
  EXPECT_EQ(Thread::readMessage(true).asInt(), 'z');
  waiter->interrupt();
  EXPECT_EQ(Thread::readMessage(true).asString(), "interrupted");
}

TEST(SocketTest, ConnectRefusedIsAnError) {
  int port;
  {
    auto probe = listening();
    port = probe->host().port;
  }
  Socket s;
  try {
    s.connect(loopback(), port);
    FAIL() << "connected to a closed port";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "Can't connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
  }
  EXPECT_TRUE(s.isClosed());

  auto server = listening();
  Socket taken;
  try {
    taken.bind(loopback(), server->host().port);
    taken.listen(1);
    FAIL() << "bound twice";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("Address already in use"), std::string::npos) << e.what();
  }
}
