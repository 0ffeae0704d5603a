// The HTTP client's connections are the session socket classes, made
// without session hooks, so that they belong to no session. The client sits
// below the sessions' layer; this layer, above both, tells it so.

#include "httpd/ClientSockets.h"

#include "hlua/LuaSSLSocket.h"
#include "hlua/LuaSocket.h"
#include "net/Http.h"

namespace httpd {

void installClientSockets() {
  net::Http::setSocketFactory([](bool tls) -> std::shared_ptr<sys::net::Socket> {
    if (tls) return std::make_shared<hlua::LuaSSLSocket>();
    return std::make_shared<hlua::LuaSocket>();
  });
}

}  // namespace httpd
