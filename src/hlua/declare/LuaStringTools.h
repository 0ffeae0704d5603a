#pragma once

#include "rt/Dynamic.h"

namespace hlua::declare {

// Lib.Str: the string type's operations, positions counting bytes from 0,
// and the string tools under "_". Alike in every session.
class LuaStringTools {
 public:
  static rt::Dynamic getDeclaration();
};

}  // namespace hlua::declare
