/*
 * Multiplies each light's highlight by a Fresnel factor by hooking into the wrapped specular
 * method rather than writing specular code of its own. The constructor installs modulateSpecular
 * as that method's hook, and the per-light stage raises a flag that lets the hook emit code. The
 * pre-lighting stage claims the constant register named in the hook's text, so it has to run
 * before the per-light stage. The register's values come from initConstants (the fixed 1) and from
 * activate (reflectance and power).
 */
#include "q3d/materials/methods/FresnelSpecularMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

FresnelSpecularMethod::FresnelSpecularMethod(bool basedOnSurface, BasicSpecularMethodPtr baseMethod)
    : CompositeSpecularMethod(nullptr, std::move(baseMethod)), _incidentLight(!basedOnSurface) {
  // The hook captures a plain this: the wrapper already owns the wrapped method, and an owning
  // pointer back would keep both alive for good.
  _baseMethod->_modulateMethod = [this](MethodVO& vo, const ShaderRegisterElementPtr& target, ShaderRegisterCache& regCache,
                                        const ShaderRegisterDataPtr& shared) {
    return modulateSpecular(vo, target, regCache, shared);
  };
}

bool FresnelSpecularMethod::set_basedOnSurface(bool value) {
  // The choice decides which register the generated dp3 reads, so a change needs a new program.
  // Power and reflectance are constants, and their setters need none.
  if (value != get_basedOnSurface()) {
    _incidentLight = !value;
    invalidateShaderProgram();
  }
  return value;
}

void FresnelSpecularMethod::initConstants(MethodVO& vo) {
  // Offset 2 is the register's z, the 1 that the shader subtracts from. activate writes only x and
  // y and leaves it standing.
  putConstants(vo.fragmentData, vo.secondaryFragmentConstantsIndex, {1.0}, 2);
}

void FresnelSpecularMethod::cleanCompilationData() {
  CompositeSpecularMethod::cleanCompilationData();
  _dataReg = nullptr;
}

void FresnelSpecularMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  CompositeSpecularMethod::activate(vo, stage3DProxy);
  putConstants(vo.fragmentData, vo.secondaryFragmentConstantsIndex, {_normalReflectance, _fresnelPower});
}

std::string FresnelSpecularMethod::getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  _dataReg = regCache.getFreeFragmentConstant();
  // Constants are indexed by element, four to a register: register 5 starts at element 20.
  vo.secondaryFragmentConstantsIndex = _dataReg->get_index() * 4;
  return CompositeSpecularMethod::getFragmentPreLightingCode(vo, regCache);
}

std::string FresnelSpecularMethod::getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDirReg,
                                                           const ShaderRegisterElementPtr& lightColReg, ShaderRegisterCache& regCache) {
  _inLightCode = true;
  // Cleared by a destructor, so the flag also drops when the wrapped method throws.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{_inLightCode};
  return CompositeSpecularMethod::getFragmentCodePerLight(vo, lightDirReg, lightColReg, regCache);
}

std::string FresnelSpecularMethod::modulateSpecular(MethodVO&, const ShaderRegisterElementPtr& target, ShaderRegisterCache&,
                                                    const ShaderRegisterDataPtr& sharedRegisters) {
  if (!_inLightCode) return std::string();
  const auto& shared = rt::deref(sharedRegisters);
  const auto& t = target;
  // The first instruction must read t.xyz before t.y is reused as scratch, since with
  // _incidentLight the vector lies in t itself. With reflectance 0.028 and power 5, a cosine of 1
  // scales w by 0.028, a cosine of 0.5 by 0.972 × 0.03125 + 0.028 ≈ 0.058, and a cosine of 0 by 1.
  const auto& d = _dataReg;
  // The cosine is clamped: a normal turned away from the viewer (or just
  // past 1 by rounding) must not raise a negative base to the power.
  return "dp3 " + t + ".y, " + shared.viewDirFragment + ".xyz, " + (_incidentLight ? t : shared.normalFragment) + ".xyz\n" + "sat " +
         t + ".y, " + t + ".y\n" + "sub " + t + ".y, " + d + ".z, " + t + ".y\n" + "pow " + t + ".x, " + t + ".y, " + d + ".y\n" +
         "sub " + t + ".y, " + d + ".z, " + d + ".x\n" + "mul " + t + ".y, " + t + ".y, " + t + ".x\n" + "add " + t + ".y, " + t +
         ".y, " + d + ".x\n" + "mul " + t + ".w, " + t + ".w, " + t + ".y\n";
}

QN_REGISTER_CLASS(FresnelSpecularMethod, "q3d.materials.methods.FresnelSpecularMethod", CompositeSpecularMethod) {
  using M = FresnelSpecularMethod;
  c.ctor<bool, BasicSpecularMethodPtr>(M::DEFAULT_BASED_ON_SURFACE, rt::declared);
  c.prop("basedOnSurface", &M::get_basedOnSurface, &M::set_basedOnSurface);
  c.prop("fresnelPower", &M::get_fresnelPower, &M::set_fresnelPower);
  c.prop("normalReflectance", &M::get_normalReflectance, &M::set_normalReflectance);
  rt::bindMethod(c, "modulateSpecular", &FresnelSpecularMethod::modulateSpecular);
  // Re-exports the protected fields so that pointers to them can be formed here; no Reach object
  // is ever created.
  struct Reach : M {
    using M::_dataReg;
    using M::_fresnelPower;
    using M::_incidentLight;
    using M::_normalReflectance;
  };
  c.prop("_dataReg", [](M* o) { return o->*&Reach::_dataReg; });
  c.prop("_fresnelPower", [](M* o) { return o->*&Reach::_fresnelPower; });
  c.prop("_normalReflectance", [](M* o) { return o->*&Reach::_normalReflectance; });
  c.prop("_incidentLight", [](M* o) { return o->*&Reach::_incidentLight; });
}

}  // namespace q3d::materials::methods
