#pragma once

#include "rt/Dynamic.h"

namespace hlua::declare {

// The project table of a session (Lib.Project): the files of the project
// open in the program, read by their "/"-separated path.
class LuaProject {
 public:
  static rt::Dynamic getDeclaration();
};

}  // namespace hlua::declare
