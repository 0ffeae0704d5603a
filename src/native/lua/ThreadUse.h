#pragma once

#include "rt/Object.h"

namespace native::lua {

// A message between Lua threads carries the object itself, so the scripts
// of two threads may hold one object. What a script of each thread may do
// with it is its class's rule, stated on the class's registration
// (rt::ThreadRule): the main thread's objects raise on another thread; any
// other object is used by one thread at a time once a second Lua thread
// exists (rt::ObjectUse), unless its class is safe to share as it is.

// Raises the main thread's rule for an object only the main thread may use:
// for what a script of another thread touches or hands to the program.
void refuseOffMain(const rt::Object& object);

}  // namespace native::lua
