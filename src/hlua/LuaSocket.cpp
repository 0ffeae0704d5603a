#include "hlua/LuaSocket.h"

namespace hlua {

std::shared_ptr<sys::net::Host> hostArg(const rt::Dynamic& host) {
  if (host.isString()) return std::make_shared<sys::net::Host>(host.asString());
  if (auto h = host.as<sys::net::Host>()) return h;
  rt::throwNullReference();
}

QN_REGISTER_CLASS(LuaSocket, "hlua.LuaSocket", rt::Object) { describeSessionSocket(c); }

}  // namespace hlua
