#include "hlua/LuaSocket.h"

#include "hlua/SocketStreams.h"
#include "rt/Record.h"

namespace hlua {

std::shared_ptr<sys::net::Host> hostArg(const rt::Dynamic& host) {
  if (host.isString()) return std::make_shared<sys::net::Host>(host.asString());
  if (auto h = host.as<sys::net::Host>()) return h;
  rt::throwNullReference();
}

rt::Dynamic hostPortValue(const sys::net::HostPort& end) {
  return rt::makeRecord({{"host", rt::Dynamic::fromObject(end.host)}, {"port", end.port}});
}

rt::Dynamic inputValue(const std::shared_ptr<sys::net::Socket>& socket) {
  return rt::Dynamic::fromObject(std::make_shared<SocketInputStream>(socket));
}

rt::Dynamic outputValue(const std::shared_ptr<sys::net::Socket>& socket) {
  return rt::Dynamic::fromObject(std::make_shared<SocketOutputStream>(socket));
}

QN_REGISTER_CLASS(LuaSocket, "hlua.LuaSocket", rt::Object) {
  describeSessionSocket(c);
}

}  // namespace hlua
