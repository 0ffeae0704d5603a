/*
 * Fetches pages over HTTPS from local test servers and checks which certificate chains the client
 * accepts. Each fetch goes through one helper, which installs a socket factory carrying the CA to
 * trust, runs the request and gathers what the callbacks report. The factory is state shared by
 * every Http object, so the helper replaces it again before it returns. An accepted chain must
 * give the page and no error, a refused one a single error and no page.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <sys/socket.h>

#include "net/Http.h"
#include "support/LoopbackNames.h"
#include "support/OpensslPki.h"
#include "support/TlsServer.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"
#include "sys/ssl/Socket.h"

namespace {

using net::Http;
using qntest::pki;

// data stays nullopt when onData never ran, so "no answer" differs from an empty page. errors is a
// list so that a failure reported twice is noticed.
struct Result {
  std::optional<std::string> data;
  std::vector<std::string> errors;
};

Result fetch(const std::string& url, const std::optional<std::string>& trusted) {
  Http::setSocketFactory([trusted](bool tls) -> std::shared_ptr<sys::net::Socket> {
    if (!tls) return std::make_shared<sys::net::Socket>();
    auto s = std::make_shared<sys::ssl::Socket>();
    // Without a trusted CA the socket keeps its own default, which is what the "unknown CA" case
    // relies on.
    if (trusted) s->setCA(*trusted);
    return s;
  });
  Http h(url);
  Result r;
  // Both handlers write into r by reference, and r is returned right after the request, so they
  // must have run by the time request returns.
  h.onData = [&](const std::string& d) { r.data = d; };
  h.onError = [&](const std::string& e) { r.errors.push_back(e); };
  h.request(false);
  // Later fetches would go on trusting this CA if the factory stayed in place.
  Http::setSocketFactory([](bool tls) -> std::shared_ptr<sys::net::Socket> {
    if (tls) return std::make_shared<sys::ssl::Socket>();
    return std::make_shared<sys::net::Socket>();
  });
  return r;
}

TEST(Https, VerifiesTheChainAndTheHostName) {
  // It answers every request with "secure".
  qntest::TlsServer server([](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecure"; }, 4);
  std::string port = std::to_string(server.port);
  Result ok = fetch("https://localhost:" + port + "/", pki().caPem);
  EXPECT_EQ(ok.data, "secure");
  EXPECT_TRUE(ok.errors.empty());

  struct Refused {
    const char* name;
    std::string url;
    std::optional<std::string> trusted;
  };
  // Each case changes one thing of the accepted fetch: the host name, or which CA is trusted.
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

// The chains made by openssl and shown by its own server are decided by
// the client as by the TLS socket: fetched where the socket connects, and
// refused with the socket's reason where it refuses.
TEST(Https, ChainsMadeByOpensslAreDecidedAsBrowsersDecide) {
  qntest::OpensslPki made;
  qntest::LoopbackNames names(qntest::chainCaseNames());
  for (const qntest::ChainCase& c : qntest::chainCases()) {
    SCOPED_TRACE(std::string(c.leaf) + " for " + c.host);
    qntest::OpensslServer server(made, c.leaf, c.ca, c.serverName);
    Result r = fetch(std::string("https://") + c.host + ":" + std::to_string(server.port) + "/", made.pem("root"));
    // A null refusal marks a chain that has to be accepted.
    if (!c.refusal) {
      EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors[0]);
      ASSERT_TRUE(r.data);
      EXPECT_NE(r.data->find("s_server"), std::string::npos) << *r.data;
      continue;
    }
    EXPECT_FALSE(r.data);
    EXPECT_EQ(r.errors.size(), 1u);
    // The check above doesn't end the test, so this guards errors[0] and lets the remaining chains
    // run.
    if (r.errors.empty()) continue;
    EXPECT_NE(r.errors[0].find("not accepted"), std::string::npos) << r.errors[0];
    EXPECT_NE(r.errors[0].find(c.refusal), std::string::npos) << r.errors[0];
    EXPECT_EQ(r.errors[0].find("Common Name"), std::string::npos) << r.errors[0];
  }
}

}  // namespace
