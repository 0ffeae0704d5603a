#include "sys/ssl/Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include "rt/Error.h"
#include "rt/ScopeGuard.h"
#include "rt/Turn.h"
#include "sys/io/IoError.h"
#include "sys/net/HostName.h"
#include "sys/ssl/ChainCheck.h"

namespace sys::ssl {

namespace {

std::string tlsReason(int code) {
  char buf[256] = {};
  mbedtls_strerror(code, buf, sizeof(buf));
  return buf;
}

// mbed TLS wants the terminating NUL counted in the length of PEM text.
int parsePem(mbedtls_x509_crt* chain, const std::string& pem) {
  return mbedtls_x509_crt_parse(chain, reinterpret_cast<const unsigned char*>(pem.c_str()), pem.size() + 1);
}

// The start of a text given in place of another, for a message.
std::string shortened(const std::string& text) {
  constexpr std::size_t SHOWN = 80;
  std::string out = "\"" + text.substr(0, SHOWN) + (text.size() > SHOWN ? "...\"" : "\"");
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return out;
}

// The bytes of a host given as an IP address (IPv4 or IPv6, an IPv6 one
// with or without brackets), or none for a name.
std::string addressBytes(const std::string& host) {
  unsigned char bytes[16];
  if (::inet_pton(AF_INET, host.c_str(), bytes) == 1) return std::string(reinterpret_cast<char*>(bytes), 4);
  std::string bare = host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
  if (::inet_pton(AF_INET6, bare.c_str(), bytes) == 1) return std::string(reinterpret_cast<char*>(bytes), 16);
  return {};
}

// The name a host is checked by against a certificate and sent for SNI:
// its A-labels, without the dot that may end it ("a.example." is
// "a.example", as browsers match it). An address stays as it is.
std::string nameToCheck(const std::string& host) {
  std::string name = sys::net::asciiHostName(host).value_or(host);
  if (name.size() > 1 && name.back() == '.' && name[name.size() - 2] != '.') name.pop_back();
  return name;
}

// The names a certificate holds, for a refusal; a long list is cut short.
std::string namesText(const std::vector<std::string>& names) {
  constexpr std::size_t SHOWN = 8;
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < SHOWN; ++i) out += (i ? ", " : "") + names[i];
  if (names.size() > SHOWN) out += " and " + std::to_string(names.size() - SHOWN) + " more";
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return out;
}

}  // namespace

struct Socket::Session {
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  mbedtls_x509_crt ca;
  mbedtls_ssl_config config;
  mbedtls_ssl_context ssl;
  int fd = -1;
  int lastErrno = 0;  // the OS reason behind a failed transport call
  // A host given as an address: its bytes, which the server's certificate
  // must name among its IP addresses; empty for a name, which it must name
  // among its DNS names.
  std::string address;
  // A host given as a name: the name the certificate must hold.
  std::string name;
  // What the checks of the chain found, for the refusal's text.
  bool addressMissing = false;
  bool dnsNamesMissing = false;
  // The certificate's DNS names, none of which names the host, and its
  // wildcards that stand for no name (over a public suffix).
  std::optional<std::vector<std::string>> otherNames;
  std::vector<std::string> idleWildcards;
  std::string chainProblem;
  // The name constraints of the CAs above the server's certificate, met
  // on the way down the chain, and the names of the server's certificate
  // once it has been met.
  std::vector<NameConstraints> constraints;
  std::optional<AltNames> serverNames;
  // What the server sent in the clear, up to its certificates: a chain the
  // library cannot parse is read again from it.
  std::string received;
  bool capturing = true;
  // The close's notice to the peer is sent only where the kernel takes it
  // at once: a peer that stopped reading must not hold the close up.
  bool closing = false;
  static constexpr std::size_t CAPTURE_LIMIT = 1 << 20;

  void resetChecks() {
    addressMissing = dnsNamesMissing = false;
    otherNames.reset();
    idleWildcards.clear();
    chainProblem.clear();
    constraints.clear();
    serverNames.reset();
  }

  // The server's names against one CA's constraints.
  void checkConstraints(const AltNames& names, const NameConstraints& nc, std::uint32_t* flags) {
    std::string broken = constraintViolation(names, nc);
    if (broken.empty()) return;
    if (chainProblem.empty()) chainProblem = "a CA above it may not certify it: " + broken;
    *flags |= MBEDTLS_X509_BADCERT_OTHER;
  }

  // Called for each certificate of the chain, top down (the library asks
  // for the trusted root first and the server's own, depth 0, last).
  static int verifyChain(void* ctx, mbedtls_x509_crt* crt, int depth, std::uint32_t* flags) {
    auto* s = static_cast<Session*>(ctx);
    if (depth > 0) {
      std::optional<NameConstraints> nc;
      std::string why;
      if (!readNameConstraints(*crt, nc, why)) {
        if (s->chainProblem.empty()) s->chainProblem = why;
        *flags |= MBEDTLS_X509_BADCERT_OTHER;
      } else if (nc && s->serverNames) {
        s->checkConstraints(*s->serverNames, *nc, flags);  // asked in another order than the library's own
      } else if (nc) {
        s->constraints.push_back(std::move(*nc));
      }
      return 0;
    }
    AltNames names = altNamesOf(*crt);
    if (!s->address.empty()) {
      if (std::find(names.addresses.begin(), names.addresses.end(), s->address) == names.addresses.end()) {
        s->addressMissing = true;
        *flags |= MBEDTLS_X509_BADCERT_CN_MISMATCH;
      }
    } else if (names.dnsNames.empty()) {
      // The library would take the common name instead.
      s->dnsNamesMissing = true;
      *flags |= MBEDTLS_X509_BADCERT_CN_MISMATCH;
    } else if (std::none_of(names.dnsNames.begin(), names.dnsNames.end(),
                            [s](const std::string& n) { return dnsNameMatches(n, s->name); })) {
      // The library's match takes a wildcard over a public suffix too.
      s->otherNames = names.dnsNames;
      for (const std::string& n : names.dnsNames)
        if (!wildcardAllowed(n)) s->idleWildcards.push_back(n);
      *flags |= MBEDTLS_X509_BADCERT_CN_MISMATCH;
    }
    if (!names.readable && s->chainProblem.empty()) {
      s->chainProblem = "its alternative names cannot be read";
      *flags |= MBEDTLS_X509_BADCERT_OTHER;
    }
    for (const NameConstraints& nc : s->constraints) s->checkConstraints(names, nc, flags);
    s->constraints.clear();
    s->serverNames = std::move(names);
    return 0;
  }

  Session() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    mbedtls_x509_crt_init(&ca);
    mbedtls_ssl_config_init(&config);
    mbedtls_ssl_init(&ssl);
  }
  ~Session() {
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&config);
    mbedtls_x509_crt_free(&ca);
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
  }

  static int bioSend(void* ctx, const unsigned char* buf, size_t len) {
    auto* s = static_cast<Session*>(ctx);
    if (!s->closing) rt::mayBlock();
    for (;;) {
      ssize_t n = ::send(s->fd, buf, len, MSG_NOSIGNAL | (s->closing ? MSG_DONTWAIT : 0));
      if (n >= 0) return static_cast<int>(n);
      if (errno == EINTR) continue;
      return s->transportError(MBEDTLS_ERR_SSL_WANT_WRITE, MBEDTLS_ERR_NET_SEND_FAILED);
    }
  }

  static int bioRecv(void* ctx, unsigned char* buf, size_t len) {
    auto* s = static_cast<Session*>(ctx);
    rt::mayBlock();
    for (;;) {
      ssize_t n = ::recv(s->fd, buf, len, 0);
      if (n >= 0 && s->capturing) {
        if (s->received.size() + static_cast<std::size_t>(n) <= CAPTURE_LIMIT)
          s->received.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
        else
          s->capturing = false;
      }
      if (n >= 0) return static_cast<int>(n);
      if (errno == EINTR) continue;
      return s->transportError(MBEDTLS_ERR_SSL_WANT_READ, MBEDTLS_ERR_NET_RECV_FAILED);
    }
  }

  int transportError(int wouldBlock, int failed) {
    lastErrno = errno;
    if (lastErrno == EAGAIN || lastErrno == EWOULDBLOCK) return wouldBlock;
    if (lastErrno == ECONNRESET || lastErrno == EPIPE) return MBEDTLS_ERR_NET_CONN_RESET;
    return failed;
  }
};

// Holds tls_ for a step that does not wait on the peer: at once where it is
// free, else without the turn until another thread's operation lets go of
// it. Let go of before the turn is taken back.
class Socket::Locked {
 public:
  explicit Locked(const Socket& s) : lock_(s.tls_, std::try_to_lock) {
    if (!lock_.owns_lock()) {
      released_.emplace();
      lock_.lock();
    }
  }
  ~Locked() { lock_.unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  std::optional<rt::TurnReleased> released_;
  std::unique_lock<std::mutex> lock_;  // destroyed first
};

Socket::Socket() = default;

Socket::~Socket() = default;

void Socket::failTls(const std::string& what, int code) const {
  std::string reason = tlsReason(code);
  if ((code == MBEDTLS_ERR_NET_SEND_FAILED || code == MBEDTLS_ERR_NET_RECV_FAILED ||
       code == MBEDTLS_ERR_NET_CONN_RESET) &&
      session_ && session_->lastErrno != 0)
    reason = std::strerror(session_->lastErrno);
  throw io::IoError(io::IoErrorKind::Custom, what + ": " + reason);
}

void Socket::setCA(const std::string& pem) {
  mbedtls_x509_crt probe;
  mbedtls_x509_crt_init(&probe);
  int rc = parsePem(&probe, pem);
  mbedtls_x509_crt_free(&probe);
  if (rc != 0) {
    // Most often a file's path in place of its content.
    if (pem.find("-----BEGIN") == std::string::npos)
      throw rt::Error("Invalid CA certificate: setCA takes the PEM text of the certificates (\"-----BEGIN "
                      "CERTIFICATE-----\" ...), not a file path; read the file first (Lib.Sys.IO.File.getContent). "
                      "Given: " + shortened(pem));
    throw rt::Error("Invalid CA certificate: " + tlsReason(rc));
  }
  Locked lock(*this);
  extraCAs_.push_back(pem);
}

void Socket::connect(const net::Host& host, int port) {
  {
    Locked lock(*this);
    if (session_) throw io::IoError(io::IoErrorKind::Custom, "Socket is already connected or bound");
  }
  bool inProgress = false;
  try {
    net::Socket::connect(host, port);
  } catch (const io::IoError& e) {
    // A non-blocking connect goes on; the handshake is called again later.
    if (e.kind() != io::IoErrorKind::Blocked) throw;
    inProgress = true;
  }
  {
    auto undo = rt::onFailure([this] { close(); });
    Locked lock(*this);
    hostName_ = host.host;
    auto s = std::make_unique<Session>();
    s->fd = fd();
    const char* personal = "quarnel-tls-client";
    int rc = mbedtls_ctr_drbg_seed(&s->drbg, mbedtls_entropy_func, &s->entropy,
                                   reinterpret_cast<const unsigned char*>(personal), std::strlen(personal));
    if (rc != 0) failTls("Can't seed the TLS random generator", rc);
    int systemRc = mbedtls_x509_crt_parse_file(&s->ca, SYSTEM_CA_BUNDLE);
    for (const auto& pem : extraCAs_) {
      rc = parsePem(&s->ca, pem);
      if (rc != 0) failTls("Invalid CA certificate", rc);
    }
    // parse_file counts the certificates it skipped as a positive result;
    // only a bundle that gave nothing at all is a failure.
    if (systemRc < 0 && extraCAs_.empty()) failTls(std::string("Can't load the CA bundle ") + SYSTEM_CA_BUNDLE, systemRc);
    rc = mbedtls_ssl_config_defaults(&s->config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                     MBEDTLS_SSL_PRESET_DEFAULT);
    if (rc != 0) failTls("Can't configure TLS", rc);
    mbedtls_ssl_conf_authmode(&s->config, MBEDTLS_SSL_VERIFY_REQUIRED);
    mbedtls_ssl_conf_min_version(&s->config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_ca_chain(&s->config, &s->ca, nullptr);
    mbedtls_ssl_conf_rng(&s->config, mbedtls_ctr_drbg_random, &s->drbg);
    rc = mbedtls_ssl_setup(&s->ssl, &s->config);
    if (rc != 0) failTls("Can't set up TLS", rc);
    // A name goes out for SNI and is matched against the certificate's DNS
    // names by the library and again here, as browsers match it: no common
    // name stands in for missing DNS names, and a wildcard over a public
    // suffix names no host. An address, which SNI does not carry, is
    // matched here against its IP addresses. So are the name constraints
    // of the CAs, which the library does not apply.
    std::string name = nameToCheck(hostName_);
    s->address = addressBytes(name);
    if (s->address.empty()) {
      s->name = name;
      rc = mbedtls_ssl_set_hostname(&s->ssl, name.c_str());
      if (rc != 0) failTls("Can't set the TLS host name", rc);
    }
    mbedtls_ssl_conf_verify(&s->config, &Session::verifyChain, s.get());
    mbedtls_ssl_set_bio(&s->ssl, s.get(), &Session::bioSend, &Session::bioRecv, nullptr);
    session_ = std::move(s);
  }
  if (inProgress) throw io::IoError::blocked();
  handshake();
}

void Socket::handshake() {
  // The peer may keep it waiting: other threads go on meanwhile.
  rt::Waiting waiting;
  std::lock_guard lock(tls_);
  handshakeLocked();
}

void Socket::handshakeLocked() {
  if (handshakeDone_) return;
  if (!session_) throw io::IoError(io::IoErrorKind::Custom, "TLS socket is not connected");
  int rc;
  {
    Use use(*this);  // a close meanwhile wakes the wait and leaves the descriptor to this call
    rc = mbedtls_ssl_handshake(&session_->ssl);
  }
  if (rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) throw io::IoError::blocked();
  // Under tls_: a refusal closes with closeLocked.
  if (rc == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED) {
    std::string reason;
    try {
      verifyLocked();
    } catch (const rt::Error& e) {
      reason = e.message();
    }
    closeLocked();
    throw io::IoError(io::IoErrorKind::Custom, reason);
  }
  if (rc != 0 && isCertificateError(rc)) {
    std::string reason = recheckLocked(rc);
    if (!reason.empty()) {
      closeLocked();
      throw io::IoError(io::IoErrorKind::Custom, reason);
    }
  }
  if (rc != 0) {
    std::string what = isClosed() ? "TLS handshake with " + hostName_ + " ended: the socket was closed"
                                  : "TLS handshake with " + hostName_ + " failed";
    auto undo = rt::onFailure([this] { closeLocked(); });
    if (isClosed()) throw io::IoError(io::IoErrorKind::Custom, what);
    failTls(what, rc);
  }
  handshakeDone_ = true;
  session_->capturing = false;
  session_->received = std::string();
}

bool Socket::isCertificateError(int rc) {
  // The library's certificate errors, alone or with the ASN.1 reason added.
  int high = -rc & 0xFF80;
  return high >= -MBEDTLS_ERR_X509_FEATURE_UNAVAILABLE && high <= -MBEDTLS_ERR_X509_FATAL_ERROR;
}

std::string Socket::recheckLocked(int rc) {
  std::vector<std::string> der = serverCertificates(session_->received);
  if (der.empty()) return {};
  std::string prefix = "TLS certificate of " + hostName_ + " not accepted: ";
  mbedtls_x509_crt chain;
  mbedtls_x509_crt_init(&chain);
  auto freeing = rt::onExit([&] { mbedtls_x509_crt_free(&chain); });
  int parsed = parseChainKeepingNameConstraints(&chain, der);
  if (parsed != 0) return prefix + "a certificate of its chain cannot be read: " + tlsReason(parsed);
  session_->resetChecks();
  std::uint32_t flags = 0;
  mbedtls_x509_crt_verify_with_profile(&chain, &session_->ca, nullptr, &mbedtls_x509_crt_profile_default,
                                       session_->address.empty() ? session_->name.c_str() : nullptr, &flags,
                                       &Session::verifyChain, session_.get());
  if (flags != 0) return prefix + refusalText(flags);
  // The chain holds, but the library ends any handshake that shows it.
  return prefix + "a CA of its chain marks its name constraints critical, which the TLS library cannot take (" +
         tlsReason(rc) + "); the names keep to them";
}

void Socket::verifyCert() const {
  Locked lock(*this);
  verifyLocked();
}

void Socket::verifyLocked() const {
  if (!session_) throw rt::Error("TLS socket is not connected");
  std::uint32_t flags = mbedtls_ssl_get_verify_result(&session_->ssl);
  if (flags == 0 && handshakeDone_) return;
  if (flags == static_cast<std::uint32_t>(-1)) throw rt::Error("TLS certificate of " + hostName_ + " not verified yet");
  throw rt::Error("TLS certificate of " + hostName_ + " not accepted: " + refusalText(flags));
}

std::string Socket::refusalText(std::uint32_t flags) const {
  const Session& s = *session_;
  std::string ours;
  auto add = [&ours](const std::string& line) { ours += (ours.empty() ? "" : "\n") + line; };
  // The library's text would speak of a common name, or of another reason.
  if (s.addressMissing) add("The certificate does not name the address " + hostName_ + " among its IP addresses");
  if (s.dnsNamesMissing)
    add("The certificate names no host in its alternative names (DNS names); its common name does not count");
  if (s.otherNames) {
    std::string line = "The certificate names " + namesText(*s.otherNames) + " in its alternative names, not " + s.name;
    if (!s.idleWildcards.empty())
      line += "; a wildcard over a top-level domain or a public suffix (" + namesText(s.idleWildcards) +
              ") names no host";
    add(line);
  }
  if (s.addressMissing || s.dnsNamesMissing || s.otherNames) flags &= ~static_cast<std::uint32_t>(MBEDTLS_X509_BADCERT_CN_MISMATCH);
  if (!s.chainProblem.empty()) {
    add("The chain is refused: " + s.chainProblem);
    flags &= ~static_cast<std::uint32_t>(MBEDTLS_X509_BADCERT_OTHER);
  }
  char info[1024] = {};
  if (flags != 0) mbedtls_x509_crt_verify_info(info, sizeof(info), "", flags);
  std::string text = ours;
  if (info[0]) text += (text.empty() ? "" : "\n") + std::string(info);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  for (auto& c : text)
    if (c == '\n') c = ';';
  return text.empty() ? "unknown reason" : text;
}

std::shared_ptr<net::Socket> Socket::accept() { throw rt::Error("TLS server sockets are not supported"); }

void Socket::shutdown(bool read, bool write) {
  // TCP only: shutdown is how another thread wakes a blocked reader, and the
  // TLS context must not be touched while that reader is inside it.
  net::Socket::shutdown(read, write);
}

void Socket::close() {
  std::unique_lock lock(tls_, std::try_to_lock);
  if (lock.owns_lock()) {
    closeLocked();
    return;
  }
  // Another thread's handshake, read or write holds the TLS state, waiting on
  // the peer maybe: the connection ends under it, which wakes it, and the
  // state goes once it has let go.
  net::Socket::close();
  rt::TurnReleased waiting;
  lock.lock();
  session_.reset();
  handshakeDone_ = false;
  lock.unlock();  // before the turn is taken back
}

void Socket::closeLocked() {
  if (handshakeDone_ && session_ && !isClosed()) {
    session_->closing = true;
    mbedtls_ssl_close_notify(&session_->ssl);
  }
  net::Socket::close();
  session_.reset();
  handshakeDone_ = false;
}

int Socket::pendingBytes() const {
  const int ahead = net::Socket::pendingBytes();
  Locked lock(*this);
  return ahead + (session_ && handshakeDone_ ? static_cast<int>(mbedtls_ssl_get_bytes_avail(&session_->ssl)) : 0);
}

// buf is the caller's own: the read or write waits without the turn.
int Socket::receive(std::uint8_t* buf, int len) {
  // What a record already brought is taken in the turn: a line read byte by
  // byte waits once a record, not once a byte.
  if (len > 0) {
    std::unique_lock lock(tls_, std::try_to_lock);
    if (lock.owns_lock() && handshakeDone_ && session_ && mbedtls_ssl_get_bytes_avail(&session_->ssl) > 0) {
      const int rc = mbedtls_ssl_read(&session_->ssl, buf, static_cast<std::size_t>(len));
      if (rc > 0) return rc;
    }
  }
  rt::Waiting waiting;
  std::lock_guard lock(tls_);
  if (!handshakeDone_) handshakeLocked();
  int rc;
  {
    Use use(*this);
    rc = mbedtls_ssl_read(&session_->ssl, buf, static_cast<std::size_t>(len));
  }
  if (rc > 0) return rc;
  if (rc == 0 || rc == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || rc == MBEDTLS_ERR_SSL_CONN_EOF) throw io::Eof();
  if (rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) throw io::IoError::blocked();
  if (isClosed()) throw io::IoError(io::IoErrorKind::Custom, "Socket is closed");
  failTls("Can't read from TLS socket", rc);
}

int Socket::send(const std::uint8_t* buf, int len) {
  rt::Waiting waiting;
  std::lock_guard lock(tls_);
  if (!handshakeDone_) handshakeLocked();
  int rc;
  {
    Use use(*this);
    rc = mbedtls_ssl_write(&session_->ssl, buf, static_cast<std::size_t>(len));
  }
  if (rc >= 0) return rc;
  if (rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) throw io::IoError::blocked();
  if (isClosed()) throw io::IoError(io::IoErrorKind::Custom, "Socket is closed");
  failTls("Can't write to TLS socket", rc);
}

}  // namespace sys::ssl
