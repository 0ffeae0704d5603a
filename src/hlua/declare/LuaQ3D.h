#pragma once

#include "rt/Dynamic.h"

namespace hlua::declare {

// Lib.Q3D: the 3D engine's classes for scripts, each with a constructor
// function that converts the script's arguments, the engine's text
// constants and two casts that read images of the running project. Each
// call builds a new tree; the casts hold the project table given.
class LuaQ3D {
 public:
  static rt::Dynamic getDeclaration(const rt::Dynamic& luaProject);
};

}  // namespace hlua::declare
