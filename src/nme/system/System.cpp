/*
 * Gives scripts process exit and a collection call that does nothing; exit takes its code from
 * argument 0.
 */
#include "nme/system/System.h"

#include "rt/Bind.h"
#include "sys/Sys.h"

namespace nme::system {

void System::exit(int code) { sys::Sys::exit(code); }

QN_REGISTER_CLASS(System, "nme.system.System", rt::Object) {
  c.staticMethod("gc", &System::gc);
  c.staticFn("exit", 1, [](rt::DynamicArgs a) -> rt::Dynamic { System::exit(rt::argAt<int>(a, 0)); });
}

}  // namespace nme::system
