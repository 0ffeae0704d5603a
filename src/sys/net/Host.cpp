/*
 * Resolves a host name to one socket address and answers later questions from that stored address.
 * The public constructor converts the name to ASCII and then looks it up, while fromAddress takes
 * a ready address and does no lookup. Both leave address_ and length_ filled as a pair, which the
 * other methods read without changing. Calls that may wait on a name server run inside an
 * rt::Waiting scope.
 */
#include "sys/net/Host.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include "rt/Error.h"
#include "rt/Turn.h"
#include "sys/net/HostName.h"

namespace sys::net {

namespace {

// Fills out and len on success alone. On failure err holds a getaddrinfo code, or 0 when the call
// succeeded but gave no result.
bool lookup(const std::string& name, int family, sockaddr_storage& out, socklen_t& len, int& err) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  // An installed resolver replaces the system's lookup, and its answer must be a numeric address:
  // AI_NUMERICHOST keeps getaddrinfo from querying a name server. The family still counts, so an
  // answer of "::1" fails for AF_INET and succeeds on the constructor's second call, for AF_INET6.
  if (NameResolver resolve = nameResolver()) {
    std::optional<std::string> address = resolve(name);
    if (!address) {
      err = EAI_NONAME;
      return false;
    }
    hints.ai_flags = AI_NUMERICHOST;
    err = getaddrinfo(address->c_str(), nullptr, &hints, &res);
  } else {
    rt::Waiting waiting;  // a name server may take its time
    rt::mayBlock();
    err = getaddrinfo(name.c_str(), nullptr, &hints, &res);
  }
  if (err != 0 || !res) return false;
  // Only the first result is kept. It must be copied before freeaddrinfo releases the list that
  // owns it.
  std::memcpy(&out, res->ai_addr, res->ai_addrlen);
  len = res->ai_addrlen;
  freeaddrinfo(res);
  return true;
}

}  // namespace

Host::Host(std::string name) : host(std::move(name)) {
  int err = 0;
  // A name outside ASCII is looked up by its A-labels, as browsers do.
  std::string why;
  std::optional<std::string> ascii = asciiHostName(host, &why);
  if (!ascii) throw rt::Error("Unknown host: " + host + " (not a valid international name: " + why + ")");
  // An empty name fails before any lookup, with err still 0, so the message carries no reason in
  // brackets. When both families fail, err is that of the IPv6 attempt.
  if (ascii->empty() ||
      (!lookup(*ascii, AF_INET, address_, length_, err) && !lookup(*ascii, AF_INET6, address_, length_, err)))
    throw rt::Error("Unknown host: " + host + (err ? std::string(" (") + gai_strerror(err) + ")" : std::string()));
}

Host::Host(const sockaddr* addr, socklen_t len) {
  // Bounds the copy to the storage it goes into.
  if (len > sizeof(address_)) len = sizeof(address_);
  std::memcpy(&address_, addr, len);
  length_ = len;
  // With no name given, the numeric text stands in for it; address_ must be filled first, since
  // toString reads it.
  host = toString();
}

std::shared_ptr<Host> Host::fromAddress(const sockaddr* addr, socklen_t len) {
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<Host>(new Host(addr, len));
}

std::uint32_t Host::ip() const {
  if (address_.ss_family != AF_INET) return 0;
  return ntohl(reinterpret_cast<const sockaddr_in&>(address_).sin_addr.s_addr);
}

std::string Host::toString() const {
  char buf[INET6_ADDRSTRLEN] = {};
  const void* src = isIPv6() ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address_).sin6_addr)
                             : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address_).sin_addr);
  if (!inet_ntop(address_.ss_family, src, buf, sizeof(buf))) return host;
  return buf;
}

std::string Host::reverse() const {
  sockaddr_storage addr = address_;
  char name[NI_MAXHOST] = {};
  int err;
  {
    rt::Waiting waiting;  // as slow as a lookup the other way
    rt::mayBlock();
    // NI_NAMEREQD makes an address without a name an error; otherwise its numeric text would come
    // back as if it were one.
    err = getnameinfo(reinterpret_cast<const sockaddr*>(&addr), length_, name, sizeof(name), nullptr, 0, NI_NAMEREQD);
  }
  if (err != 0) throw rt::Error("Can't find the name of " + toString() + ": " + gai_strerror(err));
  return name;
}

std::string Host::localhost() {
  char name[256] = {};
  // The last byte is held back and stays zero, so the text is terminated even if the name is cut
  // short.
  if (gethostname(name, sizeof(name) - 1) != 0)
    throw rt::Error(std::string("Can't get the host name: ") + std::strerror(errno));
  return name;
}

sockaddr_storage Host::address(int port, socklen_t& len) const {
  sockaddr_storage addr = address_;
  if (isIPv6())
    reinterpret_cast<sockaddr_in6&>(addr).sin6_port = htons(static_cast<std::uint16_t>(port));
  else
    reinterpret_cast<sockaddr_in&>(addr).sin_port = htons(static_cast<std::uint16_t>(port));
  len = length_;
  return addr;
}

}  // namespace sys::net

#include "rt/Bind.h"

namespace sys::net {

QN_REGISTER_CLASS(Host, "sys.net.Host", rt::Object) {
  c.ctor<std::string>();
  c.field("host", &Host::host);
  c.methodFn("ip", 0, [](rt::Object* o, rt::DynamicArgs) { return rt::Dynamic(double(static_cast<Host*>(o)->ip())); });
  c.method("toString", &Host::toString);
  c.method("reverse", &Host::reverse);
  c.staticMethod("localhost", &Host::localhost);
}

}  // namespace sys::net
