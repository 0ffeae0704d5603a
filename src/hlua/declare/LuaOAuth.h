#pragma once

#include "rt/Dynamic.h"

namespace hlua::declare {

// Lib.OAuth: consumers, tokens, clients and the OAuth 1 and OAuth 2 entry
// points. It captures nothing: every session gets a fresh table of the
// same content.
struct LuaOAuth {
  static rt::Dynamic getDeclaration();
};

}  // namespace hlua::declare
