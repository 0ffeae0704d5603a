#pragma once

#include "rt/ClassInfo.h"
#include "rt/Object.h"

namespace native::lua {

// A message between Lua threads carries the object itself, so the scripts
// of two threads may hold one object. What a script of each thread may do
// with it is its class's rule, stated on the class's registration
// (rt::ThreadRule): the main thread's objects raise on another thread; any
// other object may be used by any thread, its C++ work in the turn that
// every thread takes for it once a second Lua thread exists (rt::Turn).

// Raises the main thread's rule for an object only the main thread may use:
// for what a script of another thread touches or hands to the program.
void refuseOffMain(const rt::Object& object);
// The same for what a class offers itself (its statics).
void refuseOffMain(const rt::ClassInfo& cls);

}  // namespace native::lua
