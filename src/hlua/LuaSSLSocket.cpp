#include "hlua/LuaSSLSocket.h"

namespace hlua {

QN_REGISTER_CLASS(LuaSSLSocket, "hlua.LuaSSLSocket", rt::Object) {
  describeSessionSocket(c);
  c.methodFn("setCA", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<LuaSSLSocket*>(o)->setCA(rt::argOr<std::string>(a, 0, ""));
    return rt::Dynamic();
  });
  c.methodFn("handshake", 0, [](rt::Object* o, rt::DynamicArgs) {
    static_cast<LuaSSLSocket*>(o)->handshake();
    return rt::Dynamic();
  });
  c.methodFn("verifyCert", 0, [](rt::Object* o, rt::DynamicArgs) {
    static_cast<LuaSSLSocket*>(o)->verifyCert();
    return rt::Dynamic();
  });
}

}  // namespace hlua
