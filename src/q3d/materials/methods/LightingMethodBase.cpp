/*
 * Supplies empty defaults for the four stages of the lighting code, so a derived method overrides
 * just the stages it contributes to and the others add no text. It also adapts a script function
 * to the native modulate hook and exposes the stages to scripts, unpacking their arguments by
 * position.
 */
#include "q3d/materials/methods/LightingMethodBase.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

std::string LightingMethodBase::getFragmentPreLightingCode(MethodVO&, ShaderRegisterCache&) { return std::string(); }
std::string LightingMethodBase::getFragmentCodePerLight(MethodVO&, const ShaderRegisterElementPtr&, const ShaderRegisterElementPtr&,
                                                        ShaderRegisterCache&) {
  return std::string();
}
std::string LightingMethodBase::getFragmentCodePerProbe(MethodVO&, const ShaderRegisterElementPtr&, const std::string&,
                                                        ShaderRegisterCache&) {
  return std::string();
}
std::string LightingMethodBase::getFragmentPostLightingCode(MethodVO&, ShaderRegisterCache&, const ShaderRegisterElementPtr&) {
  return std::string();
}

// Anything but a function yields an empty hook, which tests false just like one that was never
// set. The lambda keeps its own copy of the function, so the script value lives as long as the
// hook does.
LightingMethodBase::ModulateMethod LightingMethodBase::scriptHook(const rt::Dynamic& function) {
  if (!function.isFunction()) return nullptr;
  return [function](MethodVO& vo, const ShaderRegisterElementPtr& target, ShaderRegisterCache& regCache,
                    const ShaderRegisterDataPtr& shared) {
    // The record and the cache arrive as references and are passed on as their script objects
    // through self(), while the two shared pointers are wrapped. A script that returns null adds
    // no code.
    rt::Dynamic text = function(vo.self(), rt::Dynamic::fromObject(target), regCache.self(), rt::Dynamic::fromObject(shared));
    return text.isNull() ? std::string() : text.toString();
  };
}

QN_REGISTER_CLASS(LightingMethodBase, "q3d.materials.methods.LightingMethodBase", ShadingMethodBase) {
  using M = LightingMethodBase;
  using compilation::ShaderRegisterCachePtr;
  c.ctor<>();
  // The call is virtual, so a script reaches the override of the object's real class. The record
  // and the cache are dereferenced because the native method takes references, so neither may be
  // null.
  c.methodFn("getFragmentPreLightingCode", 2, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<M*>(o)->getFragmentPreLightingCode(rt::deref(rt::argAt<MethodVOPtr>(a, 0)),
                                                                       rt::deref(rt::argAt<ShaderRegisterCachePtr>(a, 1))));
  });
  // The light registers go through as pointers without a check, so a null one reaches the override
  // as it is.
  c.methodFn("getFragmentCodePerLight", 4, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<M*>(o)->getFragmentCodePerLight(
        rt::deref(rt::argAt<MethodVOPtr>(a, 0)), rt::argAt<ShaderRegisterElementPtr>(a, 1),
        rt::argAt<ShaderRegisterElementPtr>(a, 2), rt::deref(rt::argAt<ShaderRegisterCachePtr>(a, 3))));
  });
  // The weight is passed as text, since it is a register component to be spliced into the shader
  // code and not a number.
  c.methodFn("getFragmentCodePerProbe", 4, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<M*>(o)->getFragmentCodePerProbe(
        rt::deref(rt::argAt<MethodVOPtr>(a, 0)), rt::argAt<ShaderRegisterElementPtr>(a, 1), rt::argAt<std::string>(a, 2),
        rt::deref(rt::argAt<ShaderRegisterCachePtr>(a, 3))));
  });
  c.methodFn("getFragmentPostLightingCode", 3, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<M*>(o)->getFragmentPostLightingCode(rt::deref(rt::argAt<MethodVOPtr>(a, 0)),
                                                                        rt::deref(rt::argAt<ShaderRegisterCachePtr>(a, 1)),
                                                                        rt::argAt<ShaderRegisterElementPtr>(a, 2)));
  });
}

}  // namespace q3d::materials::methods
