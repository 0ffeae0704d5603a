#pragma once

#include "hlua/SessionSocket.h"
#include "sys/ssl/Socket.h"

namespace hlua {

// A TLS client socket of a Lua program (see SessionSocket). The server's
// chain is verified against the system's roots and any authority the script
// gave to setCA, and its name against the host asked for, which also goes
// out for SNI. Verification cannot be switched off; verifyCert raises
// unless it passed.
class LuaSSLSocket final : public SessionSocket<sys::ssl::Socket> {
  QN_OBJECT(LuaSSLSocket)
};

}  // namespace hlua
