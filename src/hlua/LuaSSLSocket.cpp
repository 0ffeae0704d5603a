#include "hlua/LuaSSLSocket.h"

namespace hlua {

QN_REGISTER_CLASS(LuaSSLSocket, "hlua.LuaSSLSocket", rt::Object) { describeSessionSocket(c); }

}  // namespace hlua
