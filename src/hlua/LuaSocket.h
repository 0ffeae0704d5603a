#pragma once

#include "hlua/SessionSocket.h"

namespace hlua {

// A TCP socket of a Lua program (see SessionSocket).
class LuaSocket final : public SessionSocket<sys::net::Socket> {
  QN_OBJECT(LuaSocket)

 protected:
  std::shared_ptr<sys::net::Socket> newConnection() override { return std::make_shared<LuaSocket>(); }
};

}  // namespace hlua
