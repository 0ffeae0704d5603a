#include "native/lua/ThreadUse.h"

#include "rt/Error.h"

namespace native::lua {

void refuseOffMain(const rt::Object& object) {
  if (object.classInfo().threadRule() == rt::ThreadRule::MainOnly)
    throw rt::Error(object.classInfo().name() + " is available on the main thread only");
}

void ThreadUse::enter(bool offMain, const rt::Object& object) {
  if (offMain) refuseOffMain(object);
  const rt::Object* one = &object;
  use_.take(&one, 1);
}

}  // namespace native::lua
