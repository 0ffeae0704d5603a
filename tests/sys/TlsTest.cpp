#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/TlsServer.h"
#include "sys/io/IoError.h"
#include "sys/net/Poll.h"
#include "sys/ssl/Socket.h"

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
  EXPECT_NE(err.find("Common Name"), std::string::npos) << err;
  EXPECT_TRUE(s.isClosed());
  EXPECT_THROW(s.write("x"), rt::Error);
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
