/*
 * Drives plain and TLS Lua sockets over real loopback connections and checks what the _closed
 * field and the two hooks report at each step. Reports hangs recording hooks on a socket, so one
 * vector holds the order and number of reports that a test compares. Some tests use the C++
 * members directly, while others go through rt::Reflect by name, the way a script does. The last
 * test shares one listening socket between three threads: one connects, one replaces the hooks and
 * the test's own thread accepts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hlua/LuaSSLSocket.h"
#include "hlua/LuaSocket.h"
#include "rt/Function.h"
#include "rt/Reflect.h"
#include "sys/io/IoError.h"
#include "support/TlsServer.h"

namespace {

// What a socket reported, in order: "open" and "close", each with the
// socket it was given checked against the socket itself.
struct Reports {
  std::vector<std::string> seen;

  // Both hooks hold this Reports and the socket by raw pointer. A shared_ptr stored in the
  // socket's own hook would make the socket keep itself alive. The Reports therefore has to be
  // there whenever a hook can still fire.
  template <class S>
  void watch(const std::shared_ptr<S>& s) {
    auto record = [this, raw = s.get()](const char* what) {
      return rt::makeFunction([this, raw, what](rt::DynamicArgs a) {
        // The size is tested before a[0] is read. A bad call is recorded under a text no test
        // expects, so it shows up in the comparison of seen.
        seen.push_back(a.size() == 1 && a[0].asObject().get() == raw ? what : "wrong argument");
        return rt::Dynamic();
      });
    };
    s->__onConnectSocket = record("open");
    s->__onCloseSocket = record("close");
  }
};

using Seen = std::vector<std::string>;

struct Listener {
  sys::net::Socket socket;
  int port = 0;
  // Port 0 lets the system pick a free port, so the number can only be read after bind. Once
  // listen has run, the system completes connections on its own, which is why tests can connect
  // without calling accept.
  Listener() {
    socket.bind(sys::net::Host("127.0.0.1"), 0);
    socket.listen(4);
    port = socket.host().port;
  }
};

// The socket is bound but never listens, and the number is free again on return, so a connect made
// straight afterwards is refused.
int closedPort() {
  sys::net::Socket s;
  s.bind(sys::net::Host("127.0.0.1"), 0);
  return s.host().port;  // closed again when s goes
}

}  // namespace

TEST(LuaSocketTest, OpenAndCloseAreReportedOnce) {
  Listener server;
  auto s = std::make_shared<hlua::LuaSocket>();
  Reports r;
  r.watch(s);
  EXPECT_TRUE(s->_closed);
  s->connect(sys::net::Host("127.0.0.1"), server.port);
  EXPECT_FALSE(s->_closed);
  EXPECT_EQ(r.seen, Seen{"open"});
  s->close();
  // The second close must add nothing: seen stays at one "open" and one "close".
  s->close();
  EXPECT_TRUE(s->_closed);
  EXPECT_TRUE(s->isClosed());
  EXPECT_EQ(r.seen, (Seen{"open", "close"}));

  auto bound = std::make_shared<hlua::LuaSocket>();
  r.seen.clear();
  r.watch(bound);
  // A bind alone counts as opening, so "open" is expected here without a connection.
  bound->bind(sys::net::Host("127.0.0.1"), 0);
  EXPECT_FALSE(bound->_closed);
  bound->close();
  EXPECT_EQ(r.seen, (Seen{"open", "close"}));
}

TEST(LuaSocketTest, ASocketThatNeverOpenedIgnoresClose) {
  auto never = std::make_shared<hlua::LuaSocket>();
  auto failed = std::make_shared<hlua::LuaSocket>();
  Reports r;
  r.watch(never);
  r.watch(failed);
  never->close();
  // The refused connect must throw and leave _closed true, so the close that follows has nothing
  // to report. One Reports watches both sockets, so a single check for empty covers them.
  EXPECT_THROW(failed->connect(sys::net::Host("127.0.0.1"), closedPort()), rt::Error);
  EXPECT_TRUE(failed->_closed);
  failed->close();
  EXPECT_TRUE(r.seen.empty());
}

TEST(LuaSocketTest, ScriptsReachTheMembersByName) {
  Listener server;
  rt::Dynamic s = rt::Type::createInstance(*rt::Type::resolveClass("hlua.LuaSocket"), {});
  ASSERT_TRUE(s.as<hlua::LuaSocket>());
  int opened = 0;
  rt::Reflect::setField(s, "__onConnectSocket", rt::makeFunction([&](rt::DynamicArgs) {
                          ++opened;
                          return rt::Dynamic();
                        }));
  EXPECT_EQ(rt::Reflect::field(s, "_closed"), rt::Dynamic(true));
  // By name the host goes in as a plain string, where the C++ member takes a sys::net::Host, so
  // this also covers the conversion.
  rt::Reflect::field(s, "connect")("127.0.0.1", server.port);
  EXPECT_EQ(rt::Reflect::field(s, "_closed"), rt::Dynamic(false));
  EXPECT_EQ(opened, 1);
  rt::Reflect::field(s, "close")();
  EXPECT_EQ(rt::Reflect::field(s, "_closed"), rt::Dynamic(true));
}

TEST(LuaSocketTest, TlsVerifiesTheChainAndTheName) {
  {
    qntest::TlsServer server;
    auto s = std::make_shared<hlua::LuaSSLSocket>();
    Reports r;
    r.watch(s);
    // The CA has to be set before connect, because the certificate is checked while connecting.
    s->setCA(qntest::pki().caPem);
    s->connect(sys::net::Host("localhost"), server.port);
    EXPECT_EQ(r.seen, Seen{"open"});
    s->write("ping\n");
    EXPECT_EQ(s->input().readLine(), "echo:ping");
    s->close();
    EXPECT_EQ(r.seen, (Seen{"open", "close"}));
  }
  // The system's roots do not know the test CA, and the certificate names
  // localhost, not the address.
  struct Case {
    const char* host;
    bool trustTestCa;
    const char* reason;
  };
  // Each case differs from the accepted connection above in one respect: the first drops the trust
  // in the test CA, the second asks for a name the certificate lacks. The expected reason tells
  // which check refused.
  for (const Case& c : {Case{"localhost", false, "not correctly signed"}, Case{"127.0.0.1", true, "does not name the address 127.0.0.1"}}) {
    qntest::TlsServer server;
    auto s = std::make_shared<hlua::LuaSSLSocket>();
    Reports r;
    r.watch(s);
    if (c.trustTestCa) s->setCA(qntest::pki().caPem);
    try {
      s->connect(sys::net::Host(c.host), server.port);
      ADD_FAILURE() << c.host << " was accepted";
    } catch (const rt::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_TRUE(s->_closed);
    // A refused handshake never counted as open, so neither the failure nor this close may reach a
    // hook.
    s->close();
    EXPECT_TRUE(r.seen.empty()) << c.host;
  }
}

// Whether a socket is open is the socket's to say: a script reads _closed
// but cannot write it, so a close still closes (the peer sees the end).
TEST(LuaSocketTest, ScriptsCannotMarkAnOpenSocketClosed) {
  for (const char* name : {"hlua.LuaSocket", "hlua.LuaSSLSocket"}) {
    SCOPED_TRACE(name);
    rt::Dynamic fresh = rt::Type::createInstance(*rt::Type::resolveClass(name), {});
    EXPECT_ANY_THROW(rt::Reflect::setField(fresh, "_closed", rt::Dynamic(false)));
    EXPECT_EQ(rt::Reflect::field(fresh, "_closed"), rt::Dynamic(true));
  }
  Listener server;
  rt::Dynamic s = rt::Type::createInstance(*rt::Type::resolveClass("hlua.LuaSocket"), {});
  rt::Reflect::field(s, "connect")("127.0.0.1", server.port);
  auto peer = server.socket.accept();
  // Bounds the read below: if close sent nothing, the read could not wait forever, and a timeout
  // is not the Eof the test demands.
  peer->setTimeout(5);
  EXPECT_ANY_THROW(rt::Reflect::setField(s, "_closed", rt::Dynamic(true)));
  EXPECT_EQ(rt::Reflect::field(s, "_closed"), rt::Dynamic(false));
  rt::Reflect::field(s, "close")();
  EXPECT_EQ(rt::Reflect::field(s, "_closed"), rt::Dynamic(true));
  EXPECT_THROW(peer->input().readByte(), sys::io::Eof) << "the socket was closed";
}

// A listener's accept hands its hooks to each connection while another
// thread (a session's end) replaces them: each connection takes one whole
// value, the one before or the one after.
TEST(LuaSocketTest, AnAcceptTakesTheHooksWhileAnotherThreadReplacesThem) {
  constexpr int CONNECTIONS = 2000;
  auto listener = std::make_shared<hlua::LuaSocket>();
  listener->bind(sys::net::Host("127.0.0.1"), 0);
  // Room for every connection at once: none waits for a retried SYN.
  listener->listen(CONNECTIONS);
  const int port = listener->host().port;
  const rt::Dynamic self = rt::Dynamic::fromObject(listener);
  std::atomic<bool> done{false};
  std::atomic<int> opened{0};
  std::thread connector([&] {
    for (int i = 0; i < CONNECTIONS; ++i) {
      sys::net::Socket c;
      c.connect(sys::net::Host("127.0.0.1"), port);
      c.close();
    }
  });
  std::thread replacer([&] {
    while (!done) {
      // The hooks move through function and null in separate steps, so an accept may meet one set
      // and the other null.
      rt::Reflect::setField(self, "__onConnectSocket", rt::makeFunction([&](rt::DynamicArgs) {
                              ++opened;
                              return rt::Dynamic();
                            }));
      rt::Reflect::setField(self, "__onCloseSocket", rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(); }));
      rt::Reflect::setField(self, "__onConnectSocket", rt::Dynamic());
      rt::Reflect::setField(self, "__onCloseSocket", rt::Dynamic());
      std::this_thread::yield();
    }
  });
  int wrong = 0;
  for (int i = 0; i < CONNECTIONS; ++i) {
    auto accepted = std::dynamic_pointer_cast<hlua::LuaSocket>(listener->accept());
    // An accepted socket of another class comes back null from the cast. It is counted and skipped
    // before anything is read from it.
    if (!accepted) {
      ++wrong;
      continue;
    }
    const rt::Dynamic hook = rt::Reflect::field(rt::Dynamic::fromObject(accepted), "__onCloseSocket");
    // Null and a function are both values the replacer writes, so either is right; anything else
    // is counted as wrong.
    if (!hook.isNull() && !hook.isFunction()) ++wrong;
    accepted->close();
  }
  // Set only after the last accept, so replacing goes on throughout. Both threads use locals by
  // reference and must be joined before the test returns.
  done = true;
  connector.join();
  replacer.join();
  EXPECT_EQ(wrong, 0);
  // Only an upper bound holds, since a connection accepted while the hook was null reports
  // nothing.
  EXPECT_LE(opened.load(), CONNECTIONS);
}
