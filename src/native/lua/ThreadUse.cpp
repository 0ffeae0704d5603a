#include "native/lua/ThreadUse.h"

#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace native::lua {

void refuseOffMain(const rt::Object& object) {
  if (object.classInfo().threadRule() == rt::ThreadRule::MainOnly)
    throw rt::Error(object.classInfo().name() + " is available on the main thread only");
}

}  // namespace native::lua
