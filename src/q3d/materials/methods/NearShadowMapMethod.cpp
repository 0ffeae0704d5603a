/*
 * Lets a wrapped shadow method do the shadow test and then weakens its result with growing depth,
 * until no shadow is left at the end of the covered range. Both methods work in the same record:
 * the wrapped one writes its code first, and the fade is appended with a constant register of its
 * own, noted in the secondary index. Most other calls are passed on, and the wrapped method's
 * invalidations are relayed so that its changes also rebuild this method's program.
 */
#include "q3d/materials/methods/NearShadowMapMethod.h"

#include "nme/errors/Error.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/LensBase.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/LightBase.h"
#include "q3d/lights/shadowmaps/NearDirectionalShadowMapper.h"
#include "q3d/events/ShadingMethodEvent.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

NearShadowMapMethod::NearShadowMapMethod(const SimpleShadowMapMethodBasePtr& baseMethod, std::optional<double> fadeRatio)
    : SimpleShadowMapMethodBase(rt::deref(baseMethod).get_castingLight()), _baseMethod(baseMethod), _fadeRatio(fadeRatio.value_or(0.1)) {
  _nearShadowMapper = std::dynamic_pointer_cast<lights::shadowmaps::NearDirectionalShadowMapper>(_castingLight->get_shadowMapper());
  if (!_nearShadowMapper)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "NearShadowMapMethod requires a light that has a NearDirectionalShadowMapper instance assigned to shadowMapper."));
  // Comes after the mapper check: when the constructor throws, the destructor does not run, and a
  // relay set up earlier would stay behind.
  relayInvalidation(*_baseMethod);
}

// The wrapped method is shared and may outlive this one, so it must stop reporting here.
NearShadowMapMethod::~NearShadowMapMethod() { stopRelaying(_baseMethod.get()); }

SimpleShadowMapMethodBasePtr NearShadowMapMethod::set_baseMethod(const SimpleShadowMapMethodBasePtr& value) {
  if (value == _baseMethod) return value;
  // Called just for its null check, before anything changes, so a failed assignment leaves the old
  // method in place and still relayed.
  rt::deref(value);
  stopRelaying(_baseMethod.get());
  _baseMethod = value;
  relayInvalidation(*_baseMethod);
  invalidateShaderProgram();
  return value;
}

bool NearShadowMapMethod::canSpareConstants() const { return _baseMethod && _baseMethod->canSpareConstants(); }

void NearShadowMapMethod::initVO(MethodVO& vo) {
  _baseMethod->initVO(vo);
  // The fade reads the projected position's w even when the wrapped method has no use for it.
  vo.needsProjection = true;
}

void NearShadowMapMethod::initConstants(MethodVO& vo) {
  SimpleShadowMapMethodBase::initConstants(vo);
  _baseMethod->initConstants(vo);
  // Offset 3 is the register's w, the 1 used in the shader's subtractions; setRenderState fills x
  // and y.
  putConstants(vo.fragmentData, vo.secondaryFragmentConstantsIndex, {1.0}, 3);
}

ShaderRegisterDataPtr NearShadowMapMethod::set_sharedRegisters(const ShaderRegisterDataPtr& value) {
  // The wrapped method gets the registers first and this one stores what it returns, as both read
  // them while generating code.
  SimpleShadowMapMethodBase::set_sharedRegisters(_baseMethod->set_sharedRegisters(value));
  return value;
}

// Only the relay ends here; the wrapped method is not disposed, since others may hold it. The
// destructor repeats the call.
void NearShadowMapMethod::dispose() { stopRelaying(_baseMethod.get()); }

void NearShadowMapMethod::reset() { _baseMethod->reset(); }

void NearShadowMapMethod::cleanCompilationData() {
  SimpleShadowMapMethodBase::cleanCompilationData();
  _baseMethod->cleanCompilationData();
}

std::string NearShadowMapMethod::getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  return _baseMethod->getVertexCode(vo, regCache);
}

std::string NearShadowMapMethod::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& g) {
  // Must come first: the lines appended below read the shadow factor that this code leaves in g.w.
  std::string code = _baseMethod->getFragmentCode(vo, regCache, g);
  auto d = regCache.getFreeFragmentConstant();
  auto t = regCache.getFreeFragmentSingleTemp();
  vo.secondaryFragmentConstantsIndex = d->get_index() * 4;
  const auto& p = rt::deref(_sharedRegisters).projectionFragment;
  // Computes t = sat((|w| − start) × 1/length) and then g.w = 1 − (1 − g.w)(1 − t), so it is the
  // darkness that fades. Halfway through the fade t is 0.5 and a full shadow of 0 becomes 0.5.
  // Before the start the factor is unchanged, and past the end it is 1.
  return code + "abs " + t + ", " + p + ".w\n" + "sub " + t + ", " + t + ", " + d + ".x\n" + "mul " + t + ", " + t + ", " + d + ".y\n" +
         "sat " + t + ", " + t + "\n" + "sub " + t + ", " + d + ".w," + t + "\n" + "sub " + g + ".w, " + d + ".w," + g + ".w\n" + "mul " +
         g + ".w, " + g + ".w, " + t + "\n" + "sub " + g + ".w, " + d + ".w," + g + ".w\n";
}

void NearShadowMapMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  // The fade constant is not written here because it depends on the camera's lens, which only
  // setRenderState receives.
  _baseMethod->activate(vo, stage3DProxy);
}

void NearShadowMapMethod::deactivate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  _baseMethod->deactivate(vo, stage3DProxy);
}

void NearShadowMapMethod::setRenderState(MethodVO& vo, core::base::IRenderable* renderable,
                                         const core::managers::Stage3DProxyPtr& stage3DProxy,
                                         const std::shared_ptr<cameras::Camera3D>& camera) {
  const auto& lens = rt::deref(rt::deref(camera).get_lens());
  const double near = lens.get_near();
  const double d = lens.get_far() - near;
  const double coverage = _nearShadowMapper->get_coverageRatio();
  const double maxDistance = near + coverage * d;
  // With near 10, far 1010, coverage 0.5 and fade ratio 0.1, the range ends at 510, the fade
  // starts at 460 and the stored factor is 1/50 = 0.02. The lens and the coverage are read on each
  // call, so changes to them need no new program.
  const double minDistance = near + coverage * (1 - _fadeRatio) * d;
  putConstants(vo.fragmentData, vo.secondaryFragmentConstantsIndex, {minDistance, 1 / (maxDistance - minDistance)});
  _baseMethod->setRenderState(vo, renderable, stage3DProxy, camera);
}

QN_REGISTER_CLASS(NearShadowMapMethod, "q3d.materials.methods.NearShadowMapMethod", SimpleShadowMapMethodBase) {
  using M = NearShadowMapMethod;
  // Left out, the fade ratio is the method's own.
  c.ctor<SimpleShadowMapMethodBasePtr, std::optional<double>>(rt::declared);
  c.prop("baseMethod", &M::get_baseMethod, &M::set_baseMethod);
  c.prop("fadeRatio", &M::get_fadeRatio, &M::set_fadeRatio);
  // The handler it hears its base method's "ShaderInvalidated" with.
  struct Handler : NearShadowMapMethod {
    using ShadingMethodBase::onShaderInvalidated;
  };
  // The derived struct makes the protected handler nameable here, and the resulting pointer still
  // refers to the ShadingMethodBase member.
  rt::bindMethod(c, "onShaderInvalidated", &Handler::onShaderInvalidated);
}

}  // namespace q3d::materials::methods
