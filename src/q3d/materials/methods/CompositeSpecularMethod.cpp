/*
 * Forwards the shader-building, activation and settings calls shown here to a wrapped specular
 * method, which carries the composite's hook in its own _modulateMethod. The composite and the
 * wrapped method work on one MethodVO, so register indices written while code is generated are the
 * ones read again at activation. Shared registers, the shadow register and the compilation cleanup
 * go to both objects, because the composite's base class holds such state too. Invalidation
 * travels the other way: the composite relays what its wrapped method raises, from construction
 * until it is disposed or destroyed.
 */
#include "q3d/materials/methods/CompositeSpecularMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/Texture2DBase.h"
#include "q3d/events/ShadingMethodEvent.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

// The wrapped method is never null after construction, and the forwarding methods rely on that by
// using it unchecked.
CompositeSpecularMethod::CompositeSpecularMethod(ModulateMethod modulateMethod, BasicSpecularMethodPtr baseMethod)
    : _baseMethod(baseMethod ? std::move(baseMethod) : std::make_shared<BasicSpecularMethod>()) {
  // This replaces a hook the given base method may already carry, so a method can serve only one
  // composite at a time.
  _baseMethod->_modulateMethod = std::move(modulateMethod);
  // Settings live in the wrapped method, so a change that needs a new program is raised there;
  // without the relay, listeners on the composite would not hear of it.
  relayInvalidation(*_baseMethod);
}

CompositeSpecularMethod::~CompositeSpecularMethod() {
  // The hook refers to this object.
  _baseMethod->_modulateMethod = nullptr;
  // The wrapped method is shared and may outlive the composite, so the relay has to end here as
  // well as the hook.
  stopRelaying(_baseMethod.get());
}

BasicSpecularMethodPtr CompositeSpecularMethod::set_baseMethod(const BasicSpecularMethodPtr& value) {
  rewrap(_baseMethod, value);
  return value;
}

void CompositeSpecularMethod::initVO(MethodVO& vo) { _baseMethod->initVO(vo); }
void CompositeSpecularMethod::initConstants(MethodVO& vo) { _baseMethod->initConstants(vo); }

// The wrapped method takes the registers first, and what its setter returns is what the composite
// stores, while the caller gets back the value it passed in.
ShaderRegisterDataPtr CompositeSpecularMethod::set_sharedRegisters(const ShaderRegisterDataPtr& value) {
  BasicSpecularMethod::set_sharedRegisters(_baseMethod->set_sharedRegisters(value));
  return value;
}

const std::vector<std::shared_ptr<passes::MaterialPassBase>>& CompositeSpecularMethod::get_passes() const {
  return _baseMethod->get_passes();
}

// Disposes the wrapped method too, even one supplied by the caller. The hook stays in place until
// the destructor, which calls stopRelaying a second time.
void CompositeSpecularMethod::dispose() {
  stopRelaying(_baseMethod.get());
  _baseMethod->dispose();
}

void CompositeSpecularMethod::reset() { _baseMethod->reset(); }

void CompositeSpecularMethod::cleanCompilationData() {
  BasicSpecularMethod::cleanCompilationData();
  _baseMethod->cleanCompilationData();
}

std::string CompositeSpecularMethod::getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  return _baseMethod->getVertexCode(vo, regCache);
}

// Must receive the record that the code was generated with, since the wrapped method's register
// indices are kept there.
void CompositeSpecularMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  _baseMethod->activate(vo, stage3DProxy);
}

void CompositeSpecularMethod::deactivate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  _baseMethod->deactivate(vo, stage3DProxy);
}

std::string CompositeSpecularMethod::getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  return _baseMethod->getFragmentPreLightingCode(vo, regCache);
}

std::string CompositeSpecularMethod::getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDirReg,
                                                             const ShaderRegisterElementPtr& lightColReg, ShaderRegisterCache& regCache) {
  return _baseMethod->getFragmentCodePerLight(vo, lightDirReg, lightColReg, regCache);
}

std::string CompositeSpecularMethod::getFragmentCodePerProbe(MethodVO& vo, const ShaderRegisterElementPtr& cubeMapReg,
                                                             const std::string& weightRegister, ShaderRegisterCache& regCache) {
  return _baseMethod->getFragmentCodePerProbe(vo, cubeMapReg, weightRegister, regCache);
}

std::string CompositeSpecularMethod::getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                                 const ShaderRegisterElementPtr& targetReg) {
  return _baseMethod->getFragmentPostLightingCode(vo, regCache, targetReg);
}

double CompositeSpecularMethod::get_gloss() const { return _baseMethod->get_gloss(); }
// The value is stored only through the wrapped method, so code in this class has to read settings
// with the getters and not from inherited fields. The setters below follow the same pattern.
double CompositeSpecularMethod::set_gloss(double value) {
  _baseMethod->set_gloss(value);
  return value;
}
double CompositeSpecularMethod::get_specular() const { return _baseMethod->get_specular(); }
double CompositeSpecularMethod::set_specular(double value) {
  _baseMethod->set_specular(value);
  return value;
}
unsigned CompositeSpecularMethod::get_specularColor() const { return _baseMethod->get_specularColor(); }
unsigned CompositeSpecularMethod::set_specularColor(unsigned value) {
  _baseMethod->set_specularColor(value);
  return value;
}
const std::shared_ptr<textures::Texture2DBase>& CompositeSpecularMethod::get_texture() const { return _baseMethod->get_texture(); }
std::shared_ptr<textures::Texture2DBase> CompositeSpecularMethod::set_texture(const std::shared_ptr<textures::Texture2DBase>& value) {
  _baseMethod->set_texture(value);
  return value;
}

// Both objects need the register: the wrapped method generates the code, while the composite keeps
// the inherited state consistent for anything that reads it there.
ShaderRegisterElementPtr CompositeSpecularMethod::set_shadowRegister(const ShaderRegisterElementPtr& value) {
  BasicSpecularMethod::set_shadowRegister(value);
  _baseMethod->set_shadowRegister(value);
  return value;
}

QN_REGISTER_CLASS(CompositeSpecularMethod, "q3d.materials.methods.CompositeSpecularMethod", BasicSpecularMethod) {
  using M = CompositeSpecularMethod;
  // The first script argument is turned into a native hook by scriptHook; a null second argument
  // makes the constructor create a basic specular method.
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<M>(M::scriptHook(rt::argAt<rt::Dynamic>(a, 0)), rt::argAt<BasicSpecularMethodPtr>(a, 1));
      },
      2);
  c.prop("baseMethod", &M::get_baseMethod, &M::set_baseMethod);
  // The handler it hears its base method's "ShaderInvalidated" with.
  struct Handler : CompositeSpecularMethod {
    using ShadingMethodBase::onShaderInvalidated;
  };
  // The using-declaration in Handler makes the inherited handler nameable here, so that its
  // address can be taken; no Handler object is ever created.
  rt::bindMethod(c, "onShaderInvalidated", &Handler::onShaderInvalidated);
}

}  // namespace q3d::materials::methods
