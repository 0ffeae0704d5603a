#pragma once

#include "rt/Dynamic.h"

namespace hlua::declare {

// Lib.Q3D as far as the session tracks it: the 3D views a program makes.
class LuaQ3D {
 public:
  static rt::Dynamic getDeclaration(const rt::Dynamic& luaProject);
};

}  // namespace hlua::declare
