#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <sys/socket.h>

#include "net/Http.h"
#include "support/TestPki.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"
#include "sys/ssl/Socket.h"

namespace {

using net::Http;
using qntest::pki;

// An HTTPS server on 127.0.0.1 with the test CA's "localhost" certificate:
// it answers every request with "secure", one connection after another.
class HttpsServer {
 public:
  HttpsServer() {
    listener_.bind(sys::net::Host("127.0.0.1"), 0);
    listener_.listen(4);
    port = listener_.host().port;
    thread_ = std::thread([this] {
      while (!stop_) {
        std::shared_ptr<sys::net::Socket> c;
        try {
          c = listener_.accept();
        } catch (const std::exception&) {
          return;
        }
        serve(*c);
        c->close();
      }
    });
  }
  ~HttpsServer() {
    stop_ = true;
    listener_.close();
    thread_.join();
  }
  int port = 0;

 private:
  void serve(sys::net::Socket& conn) {
    conn.setTimeout(5);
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
    mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &qntest::rng().drbg);
    mbedtls_ssl_conf_own_cert(&conf, &cert, &key);
    mbedtls_ssl_setup(&ssl, &conf);
    mbedtls_ssl_set_bio(&ssl, &conn, &HttpsServer::send, &HttpsServer::recv, nullptr);
    if (mbedtls_ssl_handshake(&ssl) == 0) {
      std::string got;
      unsigned char c;
      while (got.find("\r\n\r\n") == std::string::npos && mbedtls_ssl_read(&ssl, &c, 1) == 1) got.push_back(static_cast<char>(c));
      std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecure";
      mbedtls_ssl_write(&ssl, reinterpret_cast<const unsigned char*>(reply.data()), reply.size());
      mbedtls_ssl_close_notify(&ssl);
    }
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&conf);
    mbedtls_pk_free(&key);
    mbedtls_x509_crt_free(&cert);
  }
  static int send(void* ctx, const unsigned char* buf, size_t len) {
    ssize_t n = ::send(static_cast<sys::net::Socket*>(ctx)->fd(), buf, len, MSG_NOSIGNAL);
    return n >= 0 ? static_cast<int>(n) : MBEDTLS_ERR_NET_SEND_FAILED;
  }
  static int recv(void* ctx, unsigned char* buf, size_t len) {
    ssize_t n = ::recv(static_cast<sys::net::Socket*>(ctx)->fd(), buf, len, 0);
    return n >= 0 ? static_cast<int>(n) : MBEDTLS_ERR_NET_RECV_FAILED;
  }

  sys::net::Socket listener_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

struct Result {
  std::optional<std::string> data;
  std::vector<std::string> errors;
};

Result fetch(const std::string& url, const std::optional<std::string>& trusted) {
  Http::setSocketFactory([trusted](bool tls) -> std::shared_ptr<sys::net::Socket> {
    if (!tls) return std::make_shared<sys::net::Socket>();
    auto s = std::make_shared<sys::ssl::Socket>();
    if (trusted) s->setCA(*trusted);
    return s;
  });
  Http h(url);
  Result r;
  h.onData = [&](const std::string& d) { r.data = d; };
  h.onError = [&](const std::string& e) { r.errors.push_back(e); };
  h.request(false);
  Http::setSocketFactory([](bool tls) -> std::shared_ptr<sys::net::Socket> {
    if (tls) return std::make_shared<sys::ssl::Socket>();
    return std::make_shared<sys::net::Socket>();
  });
  return r;
}

TEST(Https, VerifiesTheChainAndTheHostName) {
  HttpsServer server;
  std::string port = std::to_string(server.port);
  Result ok = fetch("https://localhost:" + port + "/", pki().caPem);
  EXPECT_EQ(ok.data, "secure");
  EXPECT_TRUE(ok.errors.empty());

  struct Refused {
    const char* name;
    std::string url;
    std::optional<std::string> trusted;
  };
  const Refused cases[] = {
      {"wrong host name", "https://127.0.0.1:" + port + "/", pki().caPem},
      {"unknown CA", "https://localhost:" + port + "/", std::nullopt},
      {"another CA", "https://localhost:" + port + "/", pki().otherCaPem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = fetch(c.url, c.trusted);
    EXPECT_FALSE(r.data);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("not accepted"), std::string::npos) << r.errors[0];
  }
}

}  // namespace
