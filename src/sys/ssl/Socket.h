#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rt/Turn.h"

#include "sys/net/Socket.h"

namespace sys::ssl {

// A TLS client socket over mbed TLS. connect sends the host's name for SNI
// and verifies the server's chain against the system CA bundle (plus any CA
// given to setCA) and the name against the certificate; the name goes as
// browsers send and match it, by its A-labels and without a trailing dot.
// Verification is
// always on; a failure raises an error naming the reason and leaves the
// socket closed. A TLS server side is not provided: accept raises.
//
// The TLS state is used by one thread at a time, under a lock of its own:
// a handshake, read or write may wait on the peer, and does so without the
// turn (rt::Turn) while it holds the lock. A close from another thread does
// not wait for such an operation: it ends the connection under it, which
// wakes it, and lets go of the TLS state once the operation is over.
class Socket : public net::Socket {
 public:
  static constexpr const char* SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt";

  Socket();
  ~Socket() override;

  void connect(const net::Host& host, int port) override;
  std::shared_ptr<net::Socket> accept() override;
  void shutdown(bool read, bool write) override;
  void close() override;

  // Trusts one more CA for the next connect: the PEM text of its
  // certificates (not a path to a file); anything else is refused.
  void setCA(const std::string& pem);
  // Runs the TLS handshake on a connected socket. connect runs it already;
  // on a non-blocking socket it raises Blocked until it completes, and is
  // called again.
  void handshake();
  // Raises unless the handshake completed with the chain and name verified.
  void verifyCert() const;

  int pendingBytes() const override;

 protected:
  int receive(std::uint8_t* buf, int len) override;
  int send(const std::uint8_t* buf, int len) override;

 private:
  struct Session;
  class Locked;

  [[noreturn]] void failTls(const std::string& what, int code) const;
  // The same, with tls_ held.
  void handshakeLocked();
  void verifyLocked() const;
  void closeLocked();
  // What the checks of the chain refused, in words.
  std::string refusalText(std::uint32_t flags) const;
  // Whether a failed handshake's code is the library's refusal to parse a
  // certificate of the server.
  static bool isCertificateError(int rc);
  // After such a failure: the server's chain read again from what it sent,
  // with the name constraints it carries, and checked; the refusal's text,
  // or nothing where the chain cannot be found.
  std::string recheckLocked(int rc);

  mutable std::mutex tls_;  // over all below

  std::vector<std::string> extraCAs_;
  std::unique_ptr<Session> session_;
  std::string hostName_;
  bool handshakeDone_ = false;
};

}  // namespace sys::ssl
