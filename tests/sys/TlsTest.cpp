#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <sys/socket.h>

#include "support/TestPki.h"
#include "sys/io/IoError.h"
#include "sys/net/Poll.h"
#include "sys/ssl/Socket.h"

namespace {

using qntest::Rng;
using qntest::pki;

// A TLS server on 127.0.0.1 for one connection: it echoes one line, or
// ends when the client gives up the handshake.
class TlsServer {
 public:
  TlsServer() {
    listener_.bind(sys::net::Host("127.0.0.1"), 0);
    listener_.listen(1);
    port = listener_.host().port;
    thread_ = std::thread([this] { serve(); });
  }
  ~TlsServer() {
    listener_.close();
    thread_.join();
  }

  int port = 0;
  int handshakeResult = 1;

 private:
  void serve() {
    std::shared_ptr<sys::net::Socket> conn;
    try {
      conn = listener_.accept();
    } catch (const std::exception&) {
      return;
    }
    conn->setTimeout(10);
    mbedtls_x509_crt cert;
    mbedtls_pk_context key;
    mbedtls_ssl_config conf;
    mbedtls_ssl_context ssl;
    mbedtls_x509_crt_init(&cert);
    mbedtls_pk_init(&key);
    mbedtls_ssl_config_init(&conf);
    mbedtls_ssl_init(&ssl);
    const std::string& certPem = pki().serverPem;
    const std::string& keyPem = pki().serverKeyPem;
    mbedtls_x509_crt_parse(&cert, reinterpret_cast<const unsigned char*>(certPem.c_str()), certPem.size() + 1);
    mbedtls_pk_parse_key(&key, reinterpret_cast<const unsigned char*>(keyPem.c_str()), keyPem.size() + 1, nullptr, 0);
    mbedtls_ssl_config_defaults(&conf, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &drbg_.drbg);
    mbedtls_ssl_conf_own_cert(&conf, &cert, &key);
    mbedtls_ssl_setup(&ssl, &conf);
    mbedtls_ssl_set_bio(&ssl, conn.get(), &TlsServer::send, &TlsServer::recv, nullptr);
    int rc;
    while ((rc = mbedtls_ssl_handshake(&ssl)) == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) {
    }
    handshakeResult = rc;
    if (rc == 0) {
      std::string line;
      unsigned char c;
      while (mbedtls_ssl_read(&ssl, &c, 1) == 1 && c != '\n') line.push_back(static_cast<char>(c));
      std::string reply = "echo:" + line + "\n";
      mbedtls_ssl_write(&ssl, reinterpret_cast<const unsigned char*>(reply.data()), reply.size());
      mbedtls_ssl_close_notify(&ssl);
    }
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&conf);
    mbedtls_pk_free(&key);
    mbedtls_x509_crt_free(&cert);
    conn->close();
  }

  // Unlike mbed TLS's own, these never raise SIGPIPE when the client has gone.
  static int send(void* ctx, const unsigned char* buf, size_t len) {
    ssize_t n = ::send(static_cast<sys::net::Socket*>(ctx)->fd(), buf, len, MSG_NOSIGNAL);
    return n >= 0 ? static_cast<int>(n) : MBEDTLS_ERR_NET_SEND_FAILED;
  }
  static int recv(void* ctx, unsigned char* buf, size_t len) {
    ssize_t n = ::recv(static_cast<sys::net::Socket*>(ctx)->fd(), buf, len, 0);
    return n >= 0 ? static_cast<int>(n) : MBEDTLS_ERR_NET_RECV_FAILED;
  }

  sys::net::Socket listener_;
  Rng drbg_;
  std::thread thread_;
};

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
