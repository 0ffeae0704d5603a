#include "q3d/debug/Debug.h"

#include "rt/Bind.h"

namespace q3d::debug {

bool Debug::active = false;

QN_REGISTER_CLASS(Debug, "q3d.debug.Debug", rt::Object) {
  c.ctor<>();
  c.staticField("active", &Debug::active);
}

}  // namespace q3d::debug
