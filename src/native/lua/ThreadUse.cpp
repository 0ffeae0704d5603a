/*
 * Throws for a MainOnly class without looking at the current thread, so callers must establish
 * that themselves first.
 */
#include "native/lua/ThreadUse.h"

#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace native::lua {

void refuseOffMain(const rt::ClassInfo& cls) {
  if (cls.threadRule() == rt::ThreadRule::MainOnly) throw rt::Error(cls.name() + " is available on the main thread only");
}

void refuseOffMain(const rt::Object& object) { refuseOffMain(object.classInfo()); }

}  // namespace native::lua
