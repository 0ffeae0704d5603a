#pragma once

#include <functional>

#include "rt/Error.h"

#include "q3d/materials/methods/ShadingMethodBase.h"

namespace q3d::materials::methods {

// A method that takes part in the lighting sum (diffuse, specular): code
// before the lights, once per light, once per probe, and after them all.
class LightingMethodBase : public ShadingMethodBase {
  QN_OBJECT(LightingMethodBase)
 public:
  // Rescales one light's or probe's contribution in targetReg in place;
  // composite methods install it on the method they wrap.
  using ModulateMethod = std::function<std::string(MethodVO& vo, const ShaderRegisterElementPtr& targetReg,
                                                   ShaderRegisterCache& regCache, const ShaderRegisterDataPtr& sharedRegisters)>;

  virtual std::string getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache);
  // lightDirReg: the unit vector towards the light, attenuation in w.
  virtual std::string getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDirReg,
                                              const ShaderRegisterElementPtr& lightColReg, ShaderRegisterCache& regCache);
  // weightRegister: one constant component ("fc5.y") holding the probe's weight.
  virtual std::string getFragmentCodePerProbe(MethodVO& vo, const ShaderRegisterElementPtr& cubeMapReg,
                                              const std::string& weightRegister, ShaderRegisterCache& regCache);
  virtual std::string getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                  const ShaderRegisterElementPtr& targetReg);

  // The register whose w holds the shadow factor (null without a shadow method).
  virtual ShaderRegisterElementPtr set_shadowRegister(const ShaderRegisterElementPtr& value) { return value; }

  // The method a composite wraps, or null.
  virtual const LightingMethodBase* wrappedMethod() const { return nullptr; }

  ModulateMethod _modulateMethod;
  // A script function as the hook: called with the same four arguments.
  static ModulateMethod scriptHook(const rt::Dynamic& function);

 protected:
  // For composites: makes `value` the method wrapped in `slot`, moving the
  // hook that the old one carried and the relay of its invalidations to it.
  template <class M>
  void rewrap(std::shared_ptr<M>& slot, const std::shared_ptr<M>& value) {
    if (value == slot) return;
    M& next = rt::deref(value);
    // The wrapping stays a chain: a method never ends up wrapping itself.
    for (const LightingMethodBase* m = &next; m; m = m->wrappedMethod())
      if (m == this) throw rt::Error("A method cannot wrap itself or a method that wraps it");
    next._modulateMethod = std::move(slot->_modulateMethod);
    slot->_modulateMethod = nullptr;
    stopRelaying(slot.get());
    slot = value;
    relayInvalidation(next);
    invalidateShaderProgram();
  }
};

using LightingMethodBasePtr = std::shared_ptr<LightingMethodBase>;

}  // namespace q3d::materials::methods
