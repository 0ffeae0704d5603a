/*
 * Builds the pair by asking the method for its own record; a null method fails in the initialiser,
 * so no half-filled pair ever exists.
 */
#include "q3d/materials/methods/MethodVOSet.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

MethodVOSet::MethodVOSet(const EffectMethodBasePtr& m) : method(m), data(rt::deref(m).createMethodVO()) {}

QN_REGISTER_CLASS(MethodVOSet, "q3d.materials.methods.MethodVOSet", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<EffectMethodBasePtr>();
  c.field("method", &MethodVOSet::method);
  c.field("data", &MethodVOSet::data);
}

}  // namespace q3d::materials::methods
