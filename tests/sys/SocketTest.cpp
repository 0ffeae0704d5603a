#include <gtest/gtest.h>

#include <dirent.h>
#include <netinet/in.h>
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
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

// The reads of one descriptor that brought bytes, as the socket's library
// makes them (its calls of recv reach this binary's first).
std::atomic<int> countedFd{-1};
std::atomic<int> recvsWithBytes{0};

// Descriptors the process has open now.
int openDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n - 1;  // the directory's own
}

// Waits until the descriptor's kernel buffer holds n bytes.
void arrived(const Socket& s, int n) {
  for (int held = 0; ::ioctl(s.fd(), FIONREAD, &held) == 0 && held < n;) std::this_thread::yield();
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

extern "C" ssize_t recv(int fd, void* buf, size_t len, int flags) {
  using Real = ssize_t (*)(int, void*, size_t, int);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "recv"));
  ssize_t n = real(fd, buf, len, flags);
  if (n > 0 && fd == countedFd.load()) ++recvsWithBytes;
  return n;
}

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

// A line read takes what has arrived in one read of the kernel, not a read
// a byte, and keeps what follows its line for the reads after it, of lines,
// bytes or a byte; a wait for input then returns at once, as there is some.
TEST(SocketTest, ALineReadTakesWhatArrivedInOneReadAndKeepsTheRestForTheNextReads) {
  auto [client, accepted] = pair();
  const std::string sent = "one\r\ntwo\nthree\nfour\nfive\nsix";
  client->write(sent);
  arrived(*accepted, static_cast<int>(sent.size()));
  countedFd = accepted->fd();
  recvsWithBytes = 0;
  EXPECT_EQ(accepted->input().readLine(), "one");
  EXPECT_EQ(recvsWithBytes.load(), 1) << "reads of the kernel for one line";
  EXPECT_GT(accepted->pendingBytes(), 0);
  Poll poll(1);
  EXPECT_EQ(poll.poll({accepted}, 5).size(), 1u) << "a poll sees what the line read left";
  accepted->waitForRead();  // returns at once: the socket holds the next lines
  EXPECT_EQ(accepted->input().readByte(), 't');
  std::uint8_t buf[3] = {};
  EXPECT_EQ(accepted->input().readBytes(buf, 0, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "wo\n");
  EXPECT_EQ(accepted->input().readLine(), "three");
  EXPECT_EQ(accepted->input().readLine(), "four");
  EXPECT_EQ(accepted->input().readLine(), "five");
  EXPECT_EQ(recvsWithBytes.load(), 1);
  client->shutdown(false, true);
  EXPECT_EQ(accepted->input().readLine(), "six") << "a last line without an end";
  EXPECT_THROW(accepted->input().readLine(), Eof);
  countedFd = -1;
}

// A peer that sends half a line and resets the connection: the read is an
// error, read at once or after a wait, never the end of the stream with the
// half line as a whole last one; and a write after a reset is an error.
TEST(SocketTest, AResetAfterHalfALineIsAnErrorNotALastLine) {
  for (bool waitFirst : {false, true}) {
    SCOPED_TRACE(waitFirst ? "reset while the read waits" : "reset before the read");
    auto server = listening();
    // The peer's own socket, so that its close is a reset and nothing else.
    int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(server->host().port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    auto accepted = server->accept();
    ASSERT_EQ(::send(peer, "a line that never ends", 22, MSG_NOSIGNAL), 22);
    arrived(*accepted, 22);
    auto reset = [peer] {
      linger hard{1, 0};
      ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      ::close(peer);
    };
    std::thread later;
    if (waitFirst) {
      EXPECT_EQ(accepted->input().readByte(), 'a');  // the rest waits in the line read's buffer
      later = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        reset();
      });
    } else {
      reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    try {
      std::string line = accepted->input().readLine();
      ADD_FAILURE() << "read \"" << line << "\" as a whole line";
    } catch (const Eof&) {
      ADD_FAILURE() << "a reset read as the end of the stream";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find("Connection reset"), std::string::npos) << e.what();
    }
    if (later.joinable()) later.join();
    EXPECT_THROW(accepted->write("echo\n"), IoError);
  }
}

// A line that comes in pieces, its "\r" in one and its "\n" in the next, is
// read whole, and what came with its end is the next line's start.
TEST(SocketTest, ALineSplitAcrossPacketsIsReadWhole) {
  auto [client, accepted] = pair();
  countedFd = accepted->fd();
  recvsWithBytes = 0;
  std::future<std::vector<std::string>> lines = std::async(std::launch::async, [reader = accepted] {
    std::vector<std::string> out;
    try {
      for (;;) out.push_back(reader->input().readLine());
    } catch (const Eof&) {
    }
    return out;
  });
  int pieces = 0;
  for (const char* piece : {"hel", "lo\r", "\nne", "xt\nla", "st"}) {
    client->write(piece);
    ++pieces;
    while (recvsWithBytes.load() < pieces) std::this_thread::yield();  // the reader took this piece alone
  }
  client->shutdown(false, true);
  EXPECT_EQ(lines.get(), (std::vector<std::string>{"hello", "next", "last"}));
  countedFd = -1;
}

// A read in flight holds its descriptor (a Use) past a close from another
// thread; the socket connected again and closed again meanwhile parks that
// descriptor too, and each is closed once the read has let go.
TEST(SocketTest, ACloseConnectAndCloseWhileAReadIsInFlightClosesEveryDescriptor) {
  auto server = listening();
  const int before = openDescriptors();
  {
    Socket s;
    s.connect(loopback(), server->host().port);
    auto first = server->accept();
    {
      Socket::Use inFlight(s);  // as a read blocked on it holds
      s.close();
      s.connect(loopback(), server->host().port);
      auto second = server->accept();
      s.close();
    }
    EXPECT_TRUE(s.isClosed());
  }
  EXPECT_EQ(openDescriptors(), before);
}
