#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackNames.h"
#include "support/OpensslPki.h"
#include "support/TestUtil.h"
#include "rt/Turn.h"
#include "support/TlsServer.h"
#include "sys/io/IoError.h"
#include "sys/net/Poll.h"
#include "sys/ssl/Socket.h"

using qntest::Pki;
using qntest::pki;
using qntest::TlsServer;

namespace {

std::string connectError(sys::ssl::Socket& s, const char* host, int port) {
  try {
    s.connect(sys::net::Host(host), port);
  } catch (const rt::Error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(TlsTest, TrustedChainAndRightNamePass) {
  TlsServer server;
  sys::ssl::Socket s;
  s.setCA(pki().caPem);
  s.connect(sys::net::Host("localhost"), server.port);
  EXPECT_NO_THROW(s.verifyCert());
  s.write("ping\n");
  // The reply arrives in one record: after one byte the rest waits above
  // the OS socket, and poll must still report the socket ready.
  EXPECT_EQ(s.input().readByte(), 'e');
  EXPECT_GT(s.pendingBytes(), 0);
  sys::net::Poll poll(1);
  auto self = std::shared_ptr<sys::net::Socket>(&s, [](sys::net::Socket*) {});
  EXPECT_EQ(poll.poll({self}, 0).size(), 1u);
  EXPECT_EQ(s.input().readLine(), "cho:ping");
  EXPECT_THROW(s.input().readByte(), sys::io::Eof) << "close_notify ends the stream";
  s.close();
}

TEST(TlsTest, WrongHostNameFails) {
  TlsServer server;
  sys::ssl::Socket s;
  s.setCA(pki().caPem);
  std::string err = connectError(s, "127.0.0.1", server.port);
  EXPECT_NE(err.find("TLS certificate of 127.0.0.1 not accepted"), std::string::npos) << err;
  EXPECT_NE(err.find("does not name the address 127.0.0.1"), std::string::npos) << err;
  EXPECT_TRUE(s.isClosed());
  EXPECT_THROW(s.write("x"), rt::Error);
}

// An address is matched against the certificate's IP addresses, a name
// against its DNS names, whatever the common name says; the chain is
// checked all the same.
TEST(TlsTest, AnAddressMatchesTheCertificatesIpAddresses) {
  struct Case {
    const std::string& certPem;
    const char* listen;
    const char* host;
    bool trusted;
    const char* error;  // in the refusal, or null when it connects
  };
  const Pki& p = pki();
  const Case cases[] = {
      {p.addressPem, "127.0.0.1", "127.0.0.1", true, nullptr},
      {p.addressPem, "127.0.0.1", "localhost", true, nullptr},
      {p.ipv6Pem, "::1", "::1", true, nullptr},
      // Another address, the address of a name-only certificate, a
      // common name that spells the address: all refused.
      {p.otherAddressPem, "127.0.0.1", "127.0.0.1", true, "does not name the address 127.0.0.1"},
      {p.serverPem, "127.0.0.1", "127.0.0.1", true, "does not name the address 127.0.0.1"},
      {p.ipv6Pem, "127.0.0.1", "127.0.0.1", true, "does not name the address 127.0.0.1"},
      {p.otherAddressPem, "127.0.0.1", "localhost", true, "names no host in its alternative names"},
      // The right address from an authority nobody trusts.
      {p.addressPem, "127.0.0.1", "127.0.0.1", false, "not correctly signed by the trusted CA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " on " + c.listen + (c.certPem == p.addressPem ? " (address cert)" : ""));
    std::unique_ptr<TlsServer> server;
    try {
      server = std::make_unique<TlsServer>(nullptr, 1, c.certPem, c.listen);
    } catch (const std::exception& e) {
      // A machine without IPv6 loopback has no such case to try.
      if (std::string(c.listen) == "::1") continue;
      throw;
    }
    sys::ssl::Socket s;
    if (c.trusted) s.setCA(p.caPem);
    std::string host = c.host;
    std::string err = connectError(s, host.c_str(), server->port);
    if (!c.error) {
      ASSERT_EQ(err, "");
      EXPECT_NO_THROW(s.verifyCert());
      s.write("ping\n");
      EXPECT_EQ(s.input().readLine(), "echo:ping");
      s.close();
      continue;
    }
    EXPECT_NE(err.find("TLS certificate of " + host + " not accepted"), std::string::npos) << err;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    if (std::string(c.error).find("address") != std::string::npos) {
      EXPECT_EQ(err.find("Common Name"), std::string::npos) << err;
    }
    EXPECT_TRUE(s.isClosed());
  }
}

// Chains made by openssl and shown by its own server are decided as a
// browser decides them: a name needs a DNS name among the alternative
// names, and the name constraints of the CAs above hold for the server's
// names and addresses.
TEST(TlsTest, ChainsMadeByOpensslAreDecidedAsBrowsersDecide) {
  qntest::OpensslPki made;
  qntest::LoopbackNames names(qntest::chainCaseNames());
  for (const qntest::ChainCase& c : qntest::chainCases()) {
    SCOPED_TRACE(std::string(c.leaf) + " for " + c.host);
    qntest::OpensslServer server(made, c.leaf, c.ca, c.serverName);
    sys::ssl::Socket s;
    s.setCA(made.pem("root"));
    std::string err = connectError(s, c.host, server.port);
    if (!c.refusal) {
      EXPECT_EQ(err, "");
      EXPECT_NO_THROW(s.verifyCert());
      s.close();
      continue;
    }
    EXPECT_NE(err.find(std::string("TLS certificate of ") + c.host + " not accepted"), std::string::npos) << err;
    EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
    EXPECT_EQ(err.find("Common Name"), std::string::npos) << "the common name is not looked at: " << err;
    EXPECT_TRUE(s.isClosed());
  }
}

// A file's path in place of its PEM text is the commonest mistake: the
// refusal says what setCA takes.
TEST(TlsTest, SetCaSaysItTakesPemText) {
  std::string path = std::string(std::getenv("QN_STORAGE_DIR")) + "/ca.pem";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs(pki().caPem.c_str(), f);
  std::fclose(f);
  sys::ssl::Socket s;
  std::string err = qntest::errorOf([&] { s.setCA(path); });
  EXPECT_EQ(err.rfind("Invalid CA certificate: setCA takes the PEM text of the certificates", 0), 0u) << err;
  EXPECT_NE(err.find("not a file path"), std::string::npos) << err;
  EXPECT_NE(err.find(path), std::string::npos) << err;
  // Broken PEM text keeps the library's reason.
  std::string broken = pki().caPem.substr(0, 200);
  err = qntest::errorOf([&] { s.setCA(broken); });
  EXPECT_EQ(err.rfind("Invalid CA certificate: ", 0), 0u) << err;
  EXPECT_EQ(err.find("file path"), std::string::npos) << err;
  // The text itself still works.
  TlsServer server;
  s.setCA(pki().caPem);
  EXPECT_EQ(connectError(s, "localhost", server.port), "");
  s.close();
  std::remove(path.c_str());
}

TEST(TlsTest, UnknownCaFails) {
  for (bool withOtherCa : {false, true}) {
    TlsServer server;
    sys::ssl::Socket s;
    if (withOtherCa) s.setCA(pki().otherCaPem);
    std::string err = connectError(s, "localhost", server.port);
    EXPECT_NE(err.find("not correctly signed by the trusted CA"), std::string::npos) << err;
    EXPECT_TRUE(s.isClosed());
  }
}

TEST(TlsTest, BadInputIsAnError) {
  sys::ssl::Socket s;
  EXPECT_THROW(s.setCA("not a certificate"), rt::Error);
  EXPECT_THROW(s.verifyCert(), rt::Error) << "nothing verified before a handshake";
  EXPECT_THROW(s.handshake(), rt::Error);
  EXPECT_THROW(s.accept(), rt::Error);
}

// A TLS socket that one thread waits on (a handshake with a peer that
// accepts and never speaks, a read) is closed by another thread, each
// holding the turn as a script's call does: the close returns at once and
// the wait ends with an error.
TEST(TlsTest, ACloseFromAnotherThreadEndsAWaitOnThePeer) {
  rt::shareObjects();  // as the first Lua thread's start does
  struct Case {
    const char* name;
    bool silentPeer;  // else the echo server, which waits for a line first
    std::function<void(sys::ssl::Socket&)> wait;
    std::vector<std::string> errors;  // any one of them
  };
  // A read that the close ends sees the end of the stream; on a loaded
  // machine the close may come before the read has begun, which then finds
  // the socket closed.
  const Case cases[] = {
      {"a handshake", true, [](sys::ssl::Socket&) {}, {"TLS handshake with 127.0.0.1 ended: the socket was closed"}},
      {"a read", false, [](sys::ssl::Socket& s) { s.input().readByte(); }, {"Eof", "Socket is closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys::net::Socket silent;
    silent.bind(sys::net::Host("127.0.0.1"), 0);
    silent.listen(1);
    silent.setTimeout(10);
    std::unique_ptr<TlsServer> echo;
    if (!c.silentPeer) echo = std::make_unique<TlsServer>();
    auto s = std::make_shared<sys::ssl::Socket>();
    s->setCA(pki().caPem);
    std::promise<std::string> ended;
    std::promise<void> waiting;
    std::thread worker([&] {
      rt::TurnUse turn;
      try {
        if (c.silentPeer) waiting.set_value();  // the peer's accept says when the handshake waits
        s->connect(sys::net::Host(c.silentPeer ? "127.0.0.1" : "localhost"),
                   c.silentPeer ? silent.host().port : echo->port);
        if (!c.silentPeer) waiting.set_value();
        c.wait(*s);
        ended.set_value("returned");
      } catch (const std::exception& e) {
        ended.set_value(e.what());
      }
    });
    std::shared_ptr<sys::net::Socket> peer;
    if (c.silentPeer) peer = silent.accept();  // and says nothing
    waiting.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the worker waits now
    // Should the close or the wait hang on the peer, the peer goes, so that
    // a failure cannot hang the run.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool rescued = false;
    std::thread rescue([&] {
      std::unique_lock lock(m);
      if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
      rescued = true;
      if (peer) peer->close();
      echo.reset();
    });
    auto start = std::chrono::steady_clock::now();
    {
      rt::TurnUse turn;
      s->close();
    }
    auto took = std::chrono::steady_clock::now() - start;
    auto outcome = ended.get_future();
    bool woke = outcome.wait_for(std::chrono::seconds(15)) == std::future_status::ready;  // past a rescue
    {
      std::lock_guard lock(m);
      done = true;
    }
    cv.notify_one();
    rescue.join();
    worker.join();
    EXPECT_FALSE(rescued) << "the close or the wait waited for the peer";
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_TRUE(woke);
    const std::string got = outcome.get();
    EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), got), c.errors.end()) << got;
    EXPECT_TRUE(s->isClosed());
  }
}

// A close whose peer has stopped reading, with the send buffer full: the
// goodbye to the peer goes only where the kernel takes it at once, so the
// close returns and the socket is closed. (The peer reads the request's head,
// then nothing until it is let go.)
TEST(TlsTest, ACloseWhosePeerStoppedReadingReturnsAtOnce) {
  std::mutex m;
  std::condition_variable cv;
  bool letGo = false;
  auto release = [&] {
    std::lock_guard lock(m);
    letGo = true;
    cv.notify_all();
  };
  TlsServer server([&](const std::string&) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return letGo; });
    return std::string("HTTP/1.0 200 OK\r\n\r\n");
  });
  sys::ssl::Socket s;
  s.setCA(pki().caPem);
  s.connect(sys::net::Host("localhost"), server.port);
  s.write("GET / HTTP/1.0\r\n\r\n");
  s.setTimeout(0.2);
  const std::string big(1 << 20, 'x');
  try {
    for (;;) s.write(big);
  } catch (const sys::io::IoError& e) {
    ASSERT_EQ(e.kind(), sys::io::IoErrorKind::Blocked) << e.what();  // the buffers are full
  }
  s.setTimeout(0);
  std::future<void> closed = std::async(std::launch::async, [&] { s.close(); });
  const bool returned = closed.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  release();  // the peer answers and goes, which ends a close that still waits on it
  closed.get();
  EXPECT_TRUE(returned) << "the close waited for the peer to read";
  EXPECT_TRUE(s.isClosed());
}
