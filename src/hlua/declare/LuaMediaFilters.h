#pragma once

#include "rt/Dynamic.h"

namespace hlua::declare {

// Keys of Lib.Media that only name platform classes and construct them:
// the bitmap filters, the multitouch input and the network classes. Each
// call builds a new table, so no session shares one with another.
struct LuaMediaFilters {
  static rt::Dynamic filters();
  // Lib.Media.UI around the key codes table the caller built.
  static rt::Dynamic ui(const rt::Dynamic& keyboard);
  static rt::Dynamic net();
};

}  // namespace hlua::declare
