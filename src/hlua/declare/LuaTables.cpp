#include "hlua/declare/LuaTables.h"

#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace hlua::declare {

rt::Dynamic classEntry(const rt::ClassInfo& cls, const rt::Dynamic& ctor) {
  const rt::ClassInfo* c = &cls;
  rt::Dynamic make;
  if (ctor.isNull()) {
    make = rt::makeFunction([c](rt::DynamicArgs a) { return rt::Type::createInstance(*c, a); });
  } else {
    const rt::Function* f = ctor.asFunction();
    make = rt::makeFunction(
        [c, ctor](rt::DynamicArgs a) {
          c->requireMakeableHere();
          return ctor.call(a);
        },
        f ? f->arity() : -1);
  }
  return rt::makeRecord({{"_", cls.value()}, {"new", make}});
}

}  // namespace hlua::declare
