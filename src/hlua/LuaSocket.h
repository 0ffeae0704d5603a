#pragma once

#include "hlua/SessionSocket.h"

namespace hlua {

// A TCP socket of a Lua program (see SessionSocket).
class LuaSocket final : public SessionSocket<sys::net::Socket> {
  QN_OBJECT(LuaSocket)
};

}  // namespace hlua
