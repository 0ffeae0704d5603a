/*
 * Registers the abstract picker for main-thread use, binding none of its methods.
 */
#include "q3d/core/pick/IPicker.h"

#include "rt/Bind.h"

namespace q3d::core::pick {

QN_REGISTER_CLASS(IPicker, "q3d.core.pick.IPicker", rt::Object) { c.threadRule(rt::ThreadRule::MainOnly);}

}  // namespace q3d::core::pick
