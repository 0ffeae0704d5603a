#include "hlua/declare/LuaTables.h"

#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace hlua::declare {

rt::Dynamic classEntry(const rt::ClassInfo& cls, const rt::Dynamic& ctor) {
  const rt::ClassInfo* c = &cls;
  rt::Dynamic make;
  // The constructor of a class whose objects are their maker's own runs
  // alone (see rt::Turn): the class's own or one that names the class it
  // makes.
  const rt::ClassInfo* makes = c;
  if (ctor.isNull()) {
    make = rt::makeFunction([c](rt::DynamicArgs a) { return rt::Type::createInstance(*c, a); });
  } else {
    const rt::Function* f = ctor.asFunction();
    makes = f ? f->makes() : nullptr;
    make = rt::makeFunction(
        [c, ctor](rt::DynamicArgs a) {
          c->requireMakeableHere();
          const rt::Function* f = ctor.asFunction();
          return f ? f->invoke(a) : ctor.call(a);
        },
        f ? f->arity() : -1);
  }
  make.asFunction()->setMakes(makes);
  return rt::makeRecord({{"_", cls.value()}, {"new", make}});
}

}  // namespace hlua::declare
