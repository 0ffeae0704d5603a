#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/socket.h>

#include "rt/Object.h"

namespace sys::net {

// A resolved host: the name as given and one address, IPv4 when the name
// has one, else IPv6. A name with neither raises an error.
class Host : public rt::Object {
  QN_OBJECT(Host)

 public:
  explicit Host(std::string name);
  // The host of a socket address (a peer or a local end).
  static std::shared_ptr<Host> fromAddress(const sockaddr* addr, socklen_t len);

  std::string host;

  bool isIPv6() const { return address_.ss_family == AF_INET6; }
  // The IPv4 address as a number (127.0.0.1 is 0x7F000001); 0 for IPv6.
  std::uint32_t ip() const;
  // The address in numeric text form.
  std::string toString() const override;
  // The name the address maps back to.
  std::string reverse() const;
  static std::string localhost();

  // The address with a port, for bind and connect.
  sockaddr_storage address(int port, socklen_t& len) const;

 private:
  Host(const sockaddr* addr, socklen_t len);

  sockaddr_storage address_{};
  socklen_t length_ = 0;
};

}  // namespace sys::net
