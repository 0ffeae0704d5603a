#include "hlua/declare/LuaTables.h"

#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace hlua::declare {

rt::Dynamic classEntry(const rt::ClassInfo& cls, const rt::Dynamic& ctor) {
  rt::Dynamic make = ctor;
  if (make.isNull()) {
    const rt::ClassInfo* c = &cls;
    make = rt::makeFunction([c](rt::DynamicArgs a) { return rt::Type::createInstance(*c, a); });
  }
  return rt::makeRecord({{"_", cls.value()}, {"new", make}});
}

}  // namespace hlua::declare
