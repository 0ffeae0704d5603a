/*
 * Wraps another diffuse method and alters its lighting through a modulation hook installed in it.
 * Code generation, activation and the material properties are forwarded to the wrapped method,
 * which holds the real state, while its shader invalidations are relayed through the composite.
 * The sum register is copied back after each light or probe, and the shared and shadow registers
 * are set on both objects.
 */
#include "q3d/materials/methods/CompositeDiffuseMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/Texture2DBase.h"
#include "q3d/events/ShadingMethodEvent.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

// A null base gets replaced by a new BasicDiffuseMethod, so the forwarding methods have an object
// to call. Installing the hook overwrites one the base already had, so a base can serve only one
// composite's hook at a time.
CompositeDiffuseMethod::CompositeDiffuseMethod(ModulateMethod modulateMethod, BasicDiffuseMethodPtr baseMethod)
    : _baseMethod(baseMethod ? std::move(baseMethod) : std::make_shared<BasicDiffuseMethod>()) {
  _baseMethod->_modulateMethod = std::move(modulateMethod);
  relayInvalidation(*_baseMethod);
}

CompositeDiffuseMethod::~CompositeDiffuseMethod() {
  // The hook refers to this object.
  _baseMethod->_modulateMethod = nullptr;
  // The base is held by shared pointer and may outlive this object, so it must stop reporting to
  // it.
  stopRelaying(_baseMethod.get());
}

BasicDiffuseMethodPtr CompositeDiffuseMethod::set_baseMethod(const BasicDiffuseMethodPtr& value) {
  rewrap(_baseMethod, value);
  return value;
}

void CompositeDiffuseMethod::initVO(MethodVO& vo) { _baseMethod->initVO(vo); }
void CompositeDiffuseMethod::initConstants(MethodVO& vo) { _baseMethod->initConstants(vo); }

// Both objects need the same registers: the base for the code it generates, the composite for code
// its subclasses may add.
ShaderRegisterDataPtr CompositeDiffuseMethod::set_sharedRegisters(const ShaderRegisterDataPtr& value) {
  BasicDiffuseMethod::set_sharedRegisters(_baseMethod->set_sharedRegisters(value));
  return value;
}

void CompositeDiffuseMethod::dispose() {
  // Relaying ends first, so nothing the base raises while being disposed is passed on.
  stopRelaying(_baseMethod.get());
  _baseMethod->dispose();
}

void CompositeDiffuseMethod::reset() { _baseMethod->reset(); }

// Clears the composite's own copy of the sum register as well as the base's registers, since both
// refer to the finished compilation.
void CompositeDiffuseMethod::cleanCompilationData() {
  BasicDiffuseMethod::cleanCompilationData();
  _baseMethod->cleanCompilationData();
}

std::string CompositeDiffuseMethod::getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  return _baseMethod->getVertexCode(vo, regCache);
}

void CompositeDiffuseMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  // The same MethodVO goes to the base here as during code generation, so the base finds the
  // indices it recorded there.
  _baseMethod->activate(vo, stage3DProxy);
}

void CompositeDiffuseMethod::deactivate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  _baseMethod->deactivate(vo, stage3DProxy);
}

std::string CompositeDiffuseMethod::getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  return _baseMethod->getFragmentPreLightingCode(vo, regCache);
}

std::string CompositeDiffuseMethod::getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDirReg,
                                                            const ShaderRegisterElementPtr& lightColReg, ShaderRegisterCache& regCache) {
  std::string code = _baseMethod->getFragmentCodePerLight(vo, lightDirReg, lightColReg, regCache);
  // Copied after the call, when the base has settled which register holds the sum, so that
  // subclasses can refer to it in code of their own.
  _totalLightColorReg = _baseMethod->_totalLightColorReg;
  return code;
}

std::string CompositeDiffuseMethod::getFragmentCodePerProbe(MethodVO& vo, const ShaderRegisterElementPtr& cubeMapReg,
                                                            const std::string& weightRegister, ShaderRegisterCache& regCache) {
  std::string code = _baseMethod->getFragmentCodePerProbe(vo, cubeMapReg, weightRegister, regCache);
  _totalLightColorReg = _baseMethod->_totalLightColorReg;
  return code;
}

std::string CompositeDiffuseMethod::getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                                const ShaderRegisterElementPtr& targetReg) {
  return _baseMethod->getFragmentPostLightingCode(vo, regCache, targetReg);
}

// These accessors bypass the fields inherited from BasicDiffuseMethod, which therefore don't
// reflect the values in use. The base's setters also decide whether a change invalidates the
// shader.
double CompositeDiffuseMethod::get_diffuseAlpha() const { return _baseMethod->get_diffuseAlpha(); }
double CompositeDiffuseMethod::set_diffuseAlpha(double value) {
  _baseMethod->set_diffuseAlpha(value);
  return value;
}
unsigned CompositeDiffuseMethod::get_diffuseColor() const { return _baseMethod->get_diffuseColor(); }
unsigned CompositeDiffuseMethod::set_diffuseColor(unsigned value) {
  _baseMethod->set_diffuseColor(value);
  return value;
}
const std::shared_ptr<textures::Texture2DBase>& CompositeDiffuseMethod::get_texture() const { return _baseMethod->get_texture(); }
std::shared_ptr<textures::Texture2DBase> CompositeDiffuseMethod::set_texture(const std::shared_ptr<textures::Texture2DBase>& value) {
  _baseMethod->set_texture(value);
  return value;
}
double CompositeDiffuseMethod::get_alphaThreshold() const { return _baseMethod->get_alphaThreshold(); }
double CompositeDiffuseMethod::set_alphaThreshold(double value) {
  _baseMethod->set_alphaThreshold(value);
  return value;
}
bool CompositeDiffuseMethod::get_useAmbientTexture() const { return _baseMethod->get_useAmbientTexture(); }
bool CompositeDiffuseMethod::set_useAmbientTexture(bool value) {
  _baseMethod->set_useAmbientTexture(value);
  return value;
}

// The inherited field keeps a copy for this object, while the base needs its own because it
// generates the post-lighting code.
ShaderRegisterElementPtr CompositeDiffuseMethod::set_shadowRegister(const ShaderRegisterElementPtr& value) {
  BasicDiffuseMethod::set_shadowRegister(value);
  _baseMethod->set_shadowRegister(value);
  return value;
}

QN_REGISTER_CLASS(CompositeDiffuseMethod, "q3d.materials.methods.CompositeDiffuseMethod", BasicDiffuseMethod) {
  using M = CompositeDiffuseMethod;
  // Scripts pass the hook first and the base method second; a null second argument leads to the
  // constructor's default base.
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<M>(M::scriptHook(rt::argAt<rt::Dynamic>(a, 0)), rt::argAt<BasicDiffuseMethodPtr>(a, 1));
      },
      2);
  c.prop("baseMethod", &M::get_baseMethod, &M::set_baseMethod);
  // Members the subclasses use, reachable by name too.
  struct Reach : CompositeDiffuseMethod {
    using CompositeDiffuseMethod::_baseMethod;
  };
  c.prop("_baseMethod", [](CompositeDiffuseMethod* o) { return o->*&Reach::_baseMethod; });
  // The handler it hears its base method's "ShaderInvalidated" with.
  struct Handler : CompositeDiffuseMethod {
    using ShadingMethodBase::onShaderInvalidated;
  };
  // Handler only makes the inherited handler's name accessible for binding; no Handler object is
  // created.
  rt::bindMethod(c, "onShaderInvalidated", &Handler::onShaderInvalidated);
}

}  // namespace q3d::materials::methods
