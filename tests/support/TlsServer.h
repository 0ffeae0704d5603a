#pragma once

// A test CA made at test time and a TLS server on 127.0.0.1 that shows a
// "localhost" certificate it signed, or another one it signed for an
// address: for the TLS client tests of every layer.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/oid.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <sys/socket.h>

#include "sys/net/Socket.h"

namespace qntest {


// Random numbers for key and certificate generation in the test.
struct Rng {
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  Rng() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
  }
  ~Rng() {
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
  }
};

inline Rng& rng() {
  static Rng r;
  return r;
}

struct Key {
  mbedtls_pk_context pk;
  Key() {
    mbedtls_pk_init(&pk);
    mbedtls_pk_setup(&pk, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY));
    EXPECT_EQ(mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(pk), mbedtls_ctr_drbg_random, &rng().drbg), 0);
  }
  ~Key() { mbedtls_pk_free(&pk); }
  std::string pem() {
    unsigned char buf[2048] = {};
    EXPECT_EQ(mbedtls_pk_write_key_pem(&pk, buf, sizeof(buf)), 0);
    return reinterpret_cast<char*>(buf);
  }
};

// The DER of a subjectAltName extension's value: GeneralNames with the
// given DNS names ([2]) and IP addresses ([7], as 4 or 16 bytes).
inline std::string altNames(const std::vector<std::string>& dnsNames, const std::vector<std::string>& addresses) {
  std::string names;
  auto add = [&names](unsigned char tag, const std::string& bytes) {
    names.push_back(static_cast<char>(tag));
    names.push_back(static_cast<char>(bytes.size()));
    names += bytes;
  };
  for (const std::string& n : dnsNames) add(0x82, n);
  for (const std::string& a : addresses) add(0x87, a);
  return std::string(1, '\x30') + static_cast<char>(names.size()) + names;
}

// A PEM certificate for subject, signed by issuerKey as issuer, with the
// subjectAltName extension whose DER is given, if any.
inline std::string certificate(Key& subjectKey, const char* subject, Key& issuerKey, const char* issuer, bool isCa,
                               const std::string& subjectAltNames = {}) {
  static int serialNumber = 1;
  mbedtls_x509write_cert crt;
  mbedtls_x509write_crt_init(&crt);
  mbedtls_x509write_crt_set_version(&crt, MBEDTLS_X509_CRT_VERSION_3);
  mbedtls_x509write_crt_set_md_alg(&crt, MBEDTLS_MD_SHA256);
  mbedtls_x509write_crt_set_subject_key(&crt, &subjectKey.pk);
  mbedtls_x509write_crt_set_issuer_key(&crt, &issuerKey.pk);
  EXPECT_EQ(mbedtls_x509write_crt_set_subject_name(&crt, subject), 0);
  EXPECT_EQ(mbedtls_x509write_crt_set_issuer_name(&crt, issuer), 0);
  mbedtls_mpi serial;
  mbedtls_mpi_init(&serial);
  mbedtls_mpi_lset(&serial, serialNumber++);
  mbedtls_x509write_crt_set_serial(&crt, &serial);
  mbedtls_x509write_crt_set_validity(&crt, "20200101000000", "20491231235959");
  mbedtls_x509write_crt_set_basic_constraints(&crt, isCa ? 1 : 0, isCa ? 0 : -1);
  if (isCa) mbedtls_x509write_crt_set_key_usage(&crt, MBEDTLS_X509_KU_KEY_CERT_SIGN | MBEDTLS_X509_KU_CRL_SIGN);
  if (!subjectAltNames.empty()) {
    EXPECT_EQ(mbedtls_x509write_crt_set_extension(&crt, MBEDTLS_OID_SUBJECT_ALT_NAME,
                                                  MBEDTLS_OID_SIZE(MBEDTLS_OID_SUBJECT_ALT_NAME), 0,
                                                  reinterpret_cast<const unsigned char*>(subjectAltNames.data()),
                                                  subjectAltNames.size()),
              0);
  }
  unsigned char buf[4096] = {};
  EXPECT_EQ(mbedtls_x509write_crt_pem(&crt, buf, sizeof(buf), mbedtls_ctr_drbg_random, &rng().drbg), 0);
  mbedtls_mpi_free(&serial);
  mbedtls_x509write_crt_free(&crt);
  return reinterpret_cast<char*>(buf);
}

// A test CA and a "localhost" server certificate it signed (named so among
// its alternative names), plus a second CA that signed nothing the server
// shows.
struct Pki {
  Key caKey, serverKey, otherKey;
  std::string caPem = certificate(caKey, "CN=Quarnel Test CA", caKey, "CN=Quarnel Test CA", true);
  std::string serverPem = certificate(serverKey, "CN=localhost", caKey, "CN=Quarnel Test CA", false,
                                      altNames({"localhost"}, {}));
  std::string serverKeyPem = serverKey.pem();
  std::string otherCaPem = certificate(otherKey, "CN=Other CA", otherKey, "CN=Other CA", true);
  // Certificates for the same key that name hosts by their alternative
  // names: 127.0.0.1 and localhost; ::1; only 127.0.0.2. Their common
  // names name the host 127.0.0.1, which an address must not be matched by.
  std::string addressPem = certificate(serverKey, "CN=127.0.0.1", caKey, "CN=Quarnel Test CA", false,
                                       altNames({"localhost"}, {std::string("\x7f\0\0\x01", 4)}));
  std::string ipv6Pem = certificate(serverKey, "CN=127.0.0.1", caKey, "CN=Quarnel Test CA", false,
                                    altNames({}, {std::string(15, '\0') + '\x01'}));
  std::string otherAddressPem = certificate(serverKey, "CN=127.0.0.1", caKey, "CN=Quarnel Test CA", false,
                                            altNames({}, {std::string("\x7f\0\0\x02", 4)}));
};

inline Pki& pki() {
  static Pki p;
  return p;
}

// A TLS server on 127.0.0.1 for one connection: it echoes one line, or
// ends when the client gives up the handshake. With an answer function it
// takes up to `connections` connections one after another instead, reads
// each request's head (up to its empty line) and writes the answer to it.
class TlsServer {
 public:
  using Answer = std::function<std::string(const std::string& request)>;
  // certPem: the certificate shown (for the server's key), the "localhost"
  // one when empty; host: the address listened on.
  explicit TlsServer(Answer answer = nullptr, int connections = 1, std::string certPem = {},
                     const char* host = "127.0.0.1")
      : answer_(std::move(answer)), certPem_(certPem.empty() ? pki().serverPem : std::move(certPem)) {
    listener_.bind(sys::net::Host(host), 0);
    listener_.listen(connections);
    port = listener_.host().port;
    thread_ = std::thread([this, connections] {
      for (int i = 0; i < connections && serve(); ++i) {
      }
    });
  }
  ~TlsServer() {
    listener_.close();
    thread_.join();
  }

  int port = 0;
  int handshakeResult = 1;

 private:
  bool serve() {
    std::shared_ptr<sys::net::Socket> conn;
    try {
      conn = listener_.accept();
    } catch (const std::exception&) {
      return false;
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
    const std::string& certPem = certPem_;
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
    if (rc == 0 && answer_) {
      std::string request;
      unsigned char c;
      while (request.find("\r\n\r\n") == std::string::npos && mbedtls_ssl_read(&ssl, &c, 1) == 1)
        request.push_back(static_cast<char>(c));
      std::string reply = answer_(request);
      mbedtls_ssl_write(&ssl, reinterpret_cast<const unsigned char*>(reply.data()), reply.size());
      mbedtls_ssl_close_notify(&ssl);
    } else if (rc == 0) {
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
    return true;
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

  Answer answer_;
  std::string certPem_;
  sys::net::Socket listener_;
  Rng drbg_;
  std::thread thread_;
};

}  // namespace qntest
