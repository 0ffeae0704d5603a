#pragma once

#include <functional>
#include <string_view>

#include "rt/Dynamic.h"

namespace native {

// The in-process registry of named primitives of the native modules. The
// program loads each primitive by module, name and argument count, exactly as
// it would from a shared library, but the modules are linked in.
using PrimitiveFn = std::function<rt::Dynamic(rt::DynamicArgs)>;

// Any number of arguments: the primitive matches whatever count is asked for.
inline constexpr int ANY_ARGS = -1;

// Defines a primitive; a second definition of the same module, name and count
// replaces the first.
void definePrimitive(std::string_view module, std::string_view name, int argc, PrimitiveFn fn);

// The primitive as a function value. A missing primitive raises an rt::Error
// naming the module, the primitive and the argument count.
rt::Dynamic load(std::string_view module, std::string_view name, int argc);

bool hasPrimitive(std::string_view module, std::string_view name, int argc);

// Runs a module's definitions from a static initialiser of the module:
//   static const native::ModuleRegistrar registrar([] { native::definePrimitive("m", "f", 1, f); });
// Loading therefore works from main() on, not from other static initialisers.
struct ModuleRegistrar {
  explicit ModuleRegistrar(void (*defineAll)()) { defineAll(); }
};

}  // namespace native
