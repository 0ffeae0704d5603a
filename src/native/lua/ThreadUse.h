#pragma once

#include "rt/ClassInfo.h"
#include "rt/Object.h"
#include "rt/ObjectUse.h"

namespace native::lua {

// A message between Lua threads carries the object itself, so the scripts
// of two threads may hold one object. What a script of each thread may do
// with it is its class's rule, stated on the class's registration
// (rt::ThreadRule): the main thread's objects raise on another thread; any
// other object is used by one thread at a time once a second Lua thread
// exists, unless its class is safe to share as it is.
inline rt::ThreadRule threadRule(const rt::ClassInfo& c) { return c.threadRule(); }

// From the first start of a Lua engine off the main thread on, objects are
// held while a script uses them (on the main thread as well). Called before
// such a thread can hold any object.
inline void threadsShareObjects() { rt::shareObjects(); }

// Raises the main thread's rule for an object only the main thread may use:
// for what a script of another thread hands to the program.
void refuseOffMain(const rt::Object& object);

// Held while a script reads or writes a member of an object: raises when
// the object is the main thread's and this is another thread, and holds the
// object while threads share objects. Nothing that can raise a Lua error
// runs while it lives.
class ThreadUse {
 public:
  ThreadUse(bool offMain, const rt::Object* object) {
    if (object && rt::objectsShared.load(std::memory_order_acquire)) enter(offMain, *object);
  }
  ThreadUse(const ThreadUse&) = delete;
  ThreadUse& operator=(const ThreadUse&) = delete;

 private:
  void enter(bool offMain, const rt::Object& object);
  rt::ObjectUse use_;
};

}  // namespace native::lua
