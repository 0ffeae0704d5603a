/*
 * Supplies the abstract fragment step for effects and exposes it to scripts, where the call goes
 * through the virtual method and so reaches the effect's own override.
 */
#include "q3d/materials/methods/EffectMethodBase.h"

#include "q3d/errors/AbstractMethodError.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

// Reached only when an effect has no override; it raises an error instead of returning empty
// shader code.
std::string EffectMethodBase::getFragmentCode(MethodVO&, ShaderRegisterCache&, const ShaderRegisterElementPtr&) {
  errors::AbstractMethodError::raise();
}

QN_REGISTER_CLASS(EffectMethodBase, "q3d.materials.methods.EffectMethodBase", ShadingMethodBase) {
  c.ctor<>();
  c.prop("assetType", &EffectMethodBase::get_assetType);
  c.methodFn("getFragmentCode", 3, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<EffectMethodBase*>(o)->getFragmentCode(
        rt::deref(rt::argAt<MethodVOPtr>(a, 0)), rt::deref(rt::argAt<compilation::ShaderRegisterCachePtr>(a, 1)),
        rt::argAt<ShaderRegisterElementPtr>(a, 2)));
  });
}

}  // namespace q3d::materials::methods
