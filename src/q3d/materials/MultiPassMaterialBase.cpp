/*
 * Draws a material in several passes laid over one another: one for the shadow method's light, as
 * many batches as the picker's other lights need, and one for the effects. Most setters that alter
 * this set-up store a value and invalidate the screen passes; updateMaterial later rebuilds the
 * passes from that state and lists them with MaterialBase in drawing order. The caster pass has to
 * be settled before the batches are counted, and the blend and compare modes come last, once it is
 * known which passes exist. The light passes share the material's own ambient, diffuse, normal and
 * specular method objects, so replacing one of these calls for a rebuild.
 */
#include "q3d/materials/MultiPassMaterialBase.h"

#include "nme/errors/Error.h"
#include "nme/events/Event.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightBase.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/lightpickers/LightPickerBase.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/BasicAmbientMethod.h"
#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "q3d/materials/methods/BasicNormalMethod.h"
#include "q3d/materials/methods/BasicSpecularMethod.h"
#include "q3d/materials/methods/ColorTransformMethod.h"
#include "q3d/materials/methods/EffectMethodBase.h"
#include "q3d/materials/methods/ShadowMapMethodBase.h"
#include "q3d/materials/passes/DepthMapPass.h"
#include "q3d/materials/passes/DistanceMapPass.h"
#include "q3d/materials/passes/LightingPass.h"
#include "q3d/materials/passes/ShadowCasterPass.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials {

namespace {

// Where the effects of a lit multi-pass material start: black with alpha 0,
// cut out where the material's own diffuse method cuts its texture out, as
// the light passes below are, so that no effect is drawn over what shows
// through the holes.
class EffectsBase final : public methods::BasicDiffuseMethod {
 public:
  // Holds the material's diffuse method only to read its texture and threshold; the colour and
  // alpha set here belong to this object and leave that method as it was.
  explicit EffectsBase(std::shared_ptr<methods::BasicDiffuseMethod> own) : _own(std::move(own)) {
    set_diffuseColor(0);
    set_diffuseAlpha(0);
  }

  void initVO(methods::MethodVO& vo) override {
    BasicDiffuseMethod::initVO(vo);
    // Decided once per compilation and kept, because the shader code and the registers it takes
    // depend on it. A threshold of 0 or a missing texture means nothing is cut.
    _cuts = _own->get_alphaThreshold() > 0 && _own->get_texture();
    // The cut-out samples a texture, so it needs UV coordinates even where the base method, which
    // has no texture of its own here, asks for none.
    vo.needsUV = vo.needsUV || _cuts;
  }

  // Adds the cut-out after the base code. The registers are requested only when there is something
  // to cut, so an uncut material spends none on it.
  std::string getFragmentPostLightingCode(methods::MethodVO& vo, compilation::ShaderRegisterCache& regCache,
                                          const compilation::ShaderRegisterElementPtr& target) override {
    std::string code = BasicDiffuseMethod::getFragmentPostLightingCode(vo, regCache, target);
    if (!_cuts) return code;
    auto sampler = regCache.getFreeTextureReg();
    auto cutOff = regCache.getFreeFragmentConstant();
    auto texel = regCache.getFreeFragmentVectorTemp();
    vo.texturesIndex = sampler->get_index();
    // A constant register holds four floats, so the register index is turned into a float offset:
    // register 3 starts at float 12.
    _cutOffIndex = cutOff->get_index() * 4;
    // kil discards a fragment whose operand is below zero. With a threshold of 0.5, a texel alpha
    // of 0.3 gives -0.2 and is dropped, while an alpha of exactly 0.5 gives 0 and stays.
    return code + getTex2DSampleCode(vo, texel, sampler, *_own->get_texture()) + "sub " + texel + ".w, " + texel + ".w, " +
           cutOff + ".x\n" + "kil " + texel + ".w\n";
  }

  void activate(methods::MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override {
    BasicDiffuseMethod::activate(vo, stage3DProxy);
    const auto& texture = _own->get_texture();
    // _cuts tells whether the compiled shader has the sampler and the constant at all; the texture
    // is tested again because it can be taken off the shared method after compilation.
    if (!_cuts || !texture) return;
    bindTexture(vo, stage3DProxy, *texture);
    // The threshold is read at every activation, so moving it from 0.5 to 0.7 takes effect without
    // compiling the shader again.
    methods::putConstants(vo.fragmentData, _cutOffIndex, {_own->get_alphaThreshold()});
  }

 private:
  // Shared with the light passes, which is why disposing of an EffectsBase must not be confused
  // with disposing of this method.
  std::shared_ptr<methods::BasicDiffuseMethod> _own;
  bool _cuts = false;  // as at the last compilation
  // Float offset of the threshold in the fragment data; it means something only while _cuts is
  // true.
  int _cutOffIndex = -1;
};

}  // namespace

MultiPassMaterialBase::MultiPassMaterialBase()
    : _ambientMethod(std::make_shared<methods::BasicAmbientMethod>()),
      _diffuseMethod(std::make_shared<methods::BasicDiffuseMethod>()),
      _normalMethod(std::make_shared<methods::BasicNormalMethod>()),
      _specularMethod(std::make_shared<methods::BasicSpecularMethod>()) {
  // The listener is kept in a member so that the very same object can be taken off the picker
  // again. It captures this, so it must not stay on a picker that outlives the material.
  _lightsListener = makeListener([this](nme::events::Event& e) { onLightsChange(e); });
}

// The picker is shared and may live on, so the listener that points back here has to come off
// first.
MultiPassMaterialBase::~MultiPassMaterialBase() {
  if (_lightPicker) _lightPicker->removeEventListener("change", _lightsListener);
}

bool MultiPassMaterialBase::set_enableLightFallOff(bool value) {
  if (value != _enableLightFallOff) invalidateScreenPasses();
  _enableLightFallOff = value;
  return value;
}

// Hands the threshold to the diffuse method and to the depth and distance passes, so that the
// holes in the lit picture are also holes in what those two passes draw.
double MultiPassMaterialBase::set_alphaThreshold(double value) {
  _alphaThreshold = value;
  // Remembers whether there was a cut before the change. Only crossing zero adds or removes shader
  // code in the effects pass: 0 to 0.5 invalidates its program, 0.5 to 0.7 does not.
  const bool cut = rt::deref(_diffuseMethod).get_alphaThreshold() > 0;
  rt::deref(_diffuseMethod).set_alphaThreshold(value);
  // The effects pass cuts out what the light passes cut out (EffectsBase).
  if (_effectsPass && cut != (_diffuseMethod->get_alphaThreshold() > 0)) _effectsPass->invalidateShaderProgram(false);
  _depthPass->set_alphaThreshold(value);
  _distancePass->set_alphaThreshold(value);
  return value;
}

std::shared_ptr<methods::BasicAmbientMethod> MultiPassMaterialBase::set_ambientMethod(
    const std::shared_ptr<methods::BasicAmbientMethod>& m) {
  // The new method takes over the old one's settings before it replaces it, so anything set on the
  // new method beforehand can be overwritten by this copy.
  rt::deref(m).copyFrom(_ambientMethod);
  _ambientMethod = m;
  invalidateScreenPasses();
  return m;
}

std::shared_ptr<methods::ShadowMapMethodBase> MultiPassMaterialBase::set_shadowMethod(
    const std::shared_ptr<methods::ShadowMapMethodBase>& m) {
  // Either side may be null: there is nothing to copy from the first shadow method, and setting
  // null makes the next rebuild drop the caster pass.
  if (m && _shadowMethod) m->copyFrom(_shadowMethod);
  _shadowMethod = m;
  invalidateScreenPasses();
  return m;
}

std::shared_ptr<methods::BasicDiffuseMethod> MultiPassMaterialBase::set_diffuseMethod(
    const std::shared_ptr<methods::BasicDiffuseMethod>& m) {
  // The effects pass may hold an EffectsBase wrapped round the old method; the rebuild asked for
  // below wraps the new one instead.
  rt::deref(m).copyFrom(_diffuseMethod);
  _diffuseMethod = m;
  invalidateScreenPasses();
  return m;
}

std::shared_ptr<methods::BasicSpecularMethod> MultiPassMaterialBase::set_specularMethod(
    const std::shared_ptr<methods::BasicSpecularMethod>& m) {
  // The specular method may be null, which the gloss and specular accessors allow for by reading 0
  // and ignoring writes.
  if (m && _specularMethod) m->copyFrom(_specularMethod);
  _specularMethod = m;
  invalidateScreenPasses();
  return m;
}

std::shared_ptr<methods::BasicNormalMethod> MultiPassMaterialBase::set_normalMethod(
    const std::shared_ptr<methods::BasicNormalMethod>& m) {
  rt::deref(m).copyFrom(_normalMethod);
  _normalMethod = m;
  invalidateScreenPasses();
  return m;
}

// The effects live in the effects pass, so without that pass there are none to count.
int MultiPassMaterialBase::get_numMethods() const { return _effectsPass ? _effectsPass->get_numMethods() : 0; }

MultiPassMaterialBase::TexturePtr MultiPassMaterialBase::get_normalMap() const { return rt::deref(_normalMethod).get_normalMap(); }
MultiPassMaterialBase::TexturePtr MultiPassMaterialBase::set_normalMap(const TexturePtr& value) {
  rt::deref(_normalMethod).set_normalMap(value);
  return value;
}
MultiPassMaterialBase::TexturePtr MultiPassMaterialBase::get_specularMap() const {
  return rt::deref(_specularMethod).get_texture();
}
MultiPassMaterialBase::TexturePtr MultiPassMaterialBase::set_specularMap(const TexturePtr& value) {
  // Unlike gloss and specular strength, which are ignored without a specular method, a map raises
  // an error, so the caller learns that it went nowhere.
  if (!_specularMethod)
    nme::errors::Error::raise(
        std::make_shared<nme::errors::Error>("No specular method was set to assign the specularGlossMap to"));
  _specularMethod->set_texture(value);
  return value;
}
double MultiPassMaterialBase::get_gloss() const { return _specularMethod ? _specularMethod->get_gloss() : 0; }
double MultiPassMaterialBase::set_gloss(double value) {
  if (_specularMethod) _specularMethod->set_gloss(value);
  return value;
}
double MultiPassMaterialBase::get_ambient() const { return rt::deref(_ambientMethod).get_ambient(); }
double MultiPassMaterialBase::set_ambient(double value) {
  rt::deref(_ambientMethod).set_ambient(value);
  return value;
}
double MultiPassMaterialBase::get_specular() const { return _specularMethod ? _specularMethod->get_specular() : 0; }
double MultiPassMaterialBase::set_specular(double value) {
  if (_specularMethod) _specularMethod->set_specular(value);
  return value;
}
unsigned MultiPassMaterialBase::get_ambientColor() const { return rt::deref(_ambientMethod).get_ambientColor(); }
unsigned MultiPassMaterialBase::set_ambientColor(unsigned value) {
  rt::deref(_ambientMethod).set_ambientColor(value);
  return value;
}
unsigned MultiPassMaterialBase::get_specularColor() const { return rt::deref(_specularMethod).get_specularColor(); }
unsigned MultiPassMaterialBase::set_specularColor(unsigned value) {
  rt::deref(_specularMethod).set_specularColor(value);
  return value;
}

// Counts every light of the picker, casters included. Two point lights, one probe and one casting
// directional light make 4 here and 3 in get_numNonCasters.
int MultiPassMaterialBase::get_numLights() const {
  if (!_lightPicker) return 0;
  return _lightPicker->get_numLightProbes() + _lightPicker->get_numDirectionalLights() +
         _lightPicker->get_numPointLights() + _lightPicker->get_numCastingDirectionalLights() +
         _lightPicker->get_numCastingPointLights();
}

int MultiPassMaterialBase::get_numNonCasters() const {
  if (!_lightPicker) return 0;
  return _lightPicker->get_numLightProbes() + _lightPicker->get_numDirectionalLights() + _lightPicker->get_numPointLights();
}

namespace {
// The effects are blended over the light passes, which a blend can only
// scale by one share and add to: a colour transform's multipliers and
// negative offsets would give another picture than a single-pass material's.
void refuseInexact(const MultiPassMaterialBase::EffectPtr& method) {
  // The cast also catches classes derived from ColorTransformMethod. A null method passes this
  // test.
  if (dynamic_cast<const methods::ColorTransformMethod*>(method.get()))
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "A multi-pass material cannot apply a ColorTransformMethod: its effects are blended over the lit picture, "
        "which they cannot scale or take from; use a single-pass material"));
}
}  // namespace

void MultiPassMaterialBase::addMethod(const EffectPtr& method) {
  // Tested before the pass is made, so that a refused method leaves the material as it was.
  refuseInexact(method);
  // The pass is made on demand: a lit material without effects has no use for one.
  if (!_effectsPass) _effectsPass = std::make_shared<passes::SuperShaderPass>(this);
  _effectsPass->addMethod(method);
  invalidateScreenPasses();
}

void MultiPassMaterialBase::addMethodAt(const EffectPtr& method, int index) {
  refuseInexact(method);
  if (!_effectsPass) _effectsPass = std::make_shared<passes::SuperShaderPass>(this);
  _effectsPass->addMethodAt(method, index);
  invalidateScreenPasses();
}

bool MultiPassMaterialBase::hasMethod(const EffectPtr& method) const { return _effectsPass && _effectsPass->hasMethod(method); }

MultiPassMaterialBase::EffectPtr MultiPassMaterialBase::getMethodAt(int index) const {
  // Relies on the effects pass being there, which holds once a method was added and until the pass
  // is removed; get_numMethods tells how many indices there are.
  return rt::deref(_effectsPass).getMethodAt(index);
}

void MultiPassMaterialBase::removeMethod(const EffectPtr& method) {
  if (!_effectsPass) return;
  _effectsPass->removeMethod(method);
  // Only the loss of the last effect changes which passes are needed. With lights the rebuild then
  // drops the pass; without lights it keeps it, since that pass draws the material itself.
  if (_effectsPass->get_numMethods() == 0) invalidateScreenPasses();
}

MaterialBase::LightPickerPtr MultiPassMaterialBase::set_lightPicker(const LightPickerPtr& value) {
  // The listener comes off the old picker before the base replaces it and goes on the new one
  // afterwards. Setting the same picker twice therefore still leaves it listed once, and a null
  // picker is allowed on either side.
  if (_lightPicker) _lightPicker->removeEventListener("change", _lightsListener);
  MaterialBase::set_lightPicker(value);
  if (_lightPicker) _lightPicker->addEventListener("change", _lightsListener);
  invalidateScreenPasses();
  return value;
}

bool MultiPassMaterialBase::set_mipmap(bool value) {
  // An unchanged value is not passed on, which spares the base setter's work.
  if (value != _mipmap) MaterialBase::set_mipmap(value);
  return value;
}

MaterialBase::CompareMode MultiPassMaterialBase::set_depthCompareMode(CompareMode value) {
  // The mode is handed to the passes by setBlendAndCompareModes, hence the rebuild.
  MaterialBase::set_depthCompareMode(value);
  invalidateScreenPasses();
  return value;
}

MaterialBase::BlendMode MultiPassMaterialBase::set_blendMode(BlendMode value) {
  MaterialBase::set_blendMode(value);
  invalidateScreenPasses();
  return value;
}

// The alpha mask is taken from the diffuse method at each activation, so a texture changed since
// the last draw is followed without a rebuild. Only the pass about to be used is given it, and
// this must happen before the base activates that pass.
void MultiPassMaterialBase::activateForDepth(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
                                             bool distanceBased) {
  if (distanceBased)
    _distancePass->set_alphaMask(rt::deref(_diffuseMethod).get_texture());
  else
    _depthPass->set_alphaMask(rt::deref(_diffuseMethod).get_texture());
  MaterialBase::activateForDepth(stage3DProxy, camera, distanceBased);
}

void MultiPassMaterialBase::activatePass(int index, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  using nme::display3D::Context3DBlendFactor;
  // Source ONE and destination ZERO overwrite what is in the target. This is set ahead of the base
  // call, so that a pass which sets its own blending while being activated has the last word.
  if (index == 0)
    rt::deref(rt::deref(stage3DProxy).get_context3D()).setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ZERO);
  MaterialBase::activatePass(index, stage3DProxy, camera);
}

void MultiPassMaterialBase::deactivate(const Stage3DProxyPtr& stage3DProxy) {
  MaterialBase::deactivate(stage3DProxy);
  using nme::display3D::Context3DBlendFactor;
  // Later passes may have left additive or layered blending on the context; putting the
  // overwriting factors back keeps it from leaking into whatever is drawn next.
  rt::deref(rt::deref(stage3DProxy).get_context3D()).setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ZERO);
}

// A change in the picker can alter the number of lights, and with it the number of batches and
// whether the effects pass draws alone.
void MultiPassMaterialBase::onLightsChange(nme::events::Event&) { invalidateScreenPasses(); }

MaterialBase::LightPickerPtr MultiPassMaterialBase::lightPickerFor(const passes::MaterialPassBase& pass) const {
  // The caster pass lights with the shadow method's light alone.
  if (_casterLightPass && &pass == _casterLightPass.get() && _casterLightPicker) return _casterLightPicker;
  return _lightPicker;
}

// Must run before drawing, since the pass list is refilled only here. A rebuild is needed when the
// set of passes or their methods changed; when merely a pass's own child passes are dirty, the
// existing passes are listed again without one.
void MultiPassMaterialBase::updateMaterial(const nme::display3D::Context3DPtr&) {
  if (_screenPassesInvalid)
    updateScreenPasses();
  else if (!isAnyScreenPassInvalid())
    return;
  clearPasses();
  // All child passes are listed ahead of all screen passes. The screen passes then follow in the
  // order their blending assumes: the caster pass, the batches added to it, and the effects over
  // the sum.
  addChildPassesFor(_casterLightPass);
  for (const auto& p : _nonCasterLightPasses) addChildPassesFor(p);
  addChildPassesFor(_effectsPass);
  addScreenPass(_casterLightPass);
  for (const auto& p : _nonCasterLightPasses)
    if (p) addScreenPass(p);
  addScreenPass(_effectsPass);
}

void MultiPassMaterialBase::addChildPassesFor(const std::shared_ptr<passes::CompiledPass>& pass) {
  if (!pass || !pass->_passes) return;
  // Walks a copy, so that a change to the pass's own list while addPass runs cannot invalidate the
  // loop.
  const auto passes = *pass->_passes;
  for (const auto& p : passes) addPass(p);
}

void MultiPassMaterialBase::addScreenPass(const std::shared_ptr<passes::CompiledPass>& pass) {
  if (!pass) return;
  addPass(pass);
  // Cleared after listing, so that a flag raised by addPass itself does not cause another
  // relisting at the next update; if addPass throws, the pass stays dirty.
  pass->_passesDirty = false;
}

bool MultiPassMaterialBase::isAnyScreenPassInvalid() const {
  if (_casterLightPass && _casterLightPass->_passesDirty) return true;
  if (_effectsPass && _effectsPass->_passesDirty) return true;
  for (const auto& p : _nonCasterLightPasses)
    if (p->_passesDirty) return true;
  return false;
}

// The modes depend on which passes exist, so they come second. The flag is cleared last:
// invalidations raised during the set-up are absorbed, and an exception leaves it set, so the next
// update tries again.
void MultiPassMaterialBase::updateScreenPasses() {
  initPasses();
  setBlendAndCompareModes();
  _screenPassesInvalid = false;
}

void MultiPassMaterialBase::initPasses() {
  // Without lights the effects pass is made even when there are no effects, because it then draws
  // the material's own diffuse. With lights it is only worth keeping while it has at least one
  // effect.
  if (get_numLights() == 0) {
    initEffectsPass();
  } else if (_effectsPass) {
    if (_effectsPass->get_numMethods() > 0)
      initEffectsPass();
    else
      removeEffectsPass();
  }
  // Settled before the batches, because casterLight, and so numBatchedLights, looks at whether the
  // caster pass exists.
  if (_shadowMethod)
    initCasterLightPass();
  else
    removeCasterLightPass();
  // The batches light every light of the picker but the one the caster
  // pass lights, also when the others cast shadows for other materials.
  if (numBatchedLights() > 0)
    initNonCasterLightPasses();
  else
    removeNonCasterLightPasses();
}

std::shared_ptr<passes::SuperShaderPass> MultiPassMaterialBase::initEffectsPass() {
  if (!_effectsPass) _effectsPass = std::make_shared<passes::SuperShaderPass>(this);
  _effectsPass->set_enableLightFallOff(_enableLightFallOff);
  // Remembered so that a black method from an earlier rebuild can be disposed of once its
  // successor is in place. The material's own diffuse method has to survive, as the light passes
  // use it too.
  auto previous = _effectsPass->get_diffuseMethod();
  if (get_numLights() != 0) {
    _effectsPass->set_diffuseMethod(nullptr);
    _effectsPass->set_diffuseMethod(std::make_shared<EffectsBase>(_diffuseMethod));
  } else {
    // With no lights to draw first, this pass gives the base colour itself, so it takes the real
    // diffuse method.
    _effectsPass->set_diffuseMethod(nullptr);
    _effectsPass->set_diffuseMethod(_diffuseMethod);
  }
  // The black method of an earlier rebuild is the material's own to release.
  if (previous && previous != _diffuseMethod && previous != _effectsPass->get_diffuseMethod()) previous->dispose();
  _effectsPass->set_preserveAlpha(false);
  _effectsPass->set_normalMethod(nullptr);
  _effectsPass->set_normalMethod(_normalMethod);
  return _effectsPass;
}

// Needs an existing effects pass; initPasses calls it only when there is one.
void MultiPassMaterialBase::removeEffectsPass() {
  auto diffuse = _effectsPass->get_diffuseMethod();
  // Disposes of the diffuse method only if it is the pass's own EffectsBase; the material's method
  // is still used elsewhere.
  if (diffuse != _diffuseMethod && diffuse) diffuse->dispose();
  removePass(_effectsPass);
  _effectsPass->dispose();
  _effectsPass = nullptr;
}

// Reuses the pass from an earlier rebuild and sets it up afresh, taking off all its methods before
// the new picker and methods go on.
void MultiPassMaterialBase::initCasterLightPass() {
  if (!_casterLightPass) _casterLightPass = std::make_shared<passes::ShadowCasterPass>(this);
  auto& p = *_casterLightPass;
  p.set_diffuseMethod(nullptr);
  p.set_ambientMethod(nullptr);
  p.set_normalMethod(nullptr);
  p.set_specularMethod(nullptr);
  p.set_shadowMethod(nullptr);
  p.set_enableLightFallOff(_enableLightFallOff);
  // Holds one light, or none if the shadow method has no casting light. The picker is made anew
  // each time, so it follows a shadow method that was replaced.
  std::vector<std::shared_ptr<lights::LightBase>> lights;
  if (auto light = _shadowMethod->get_castingLight()) lights.push_back(light);
  _casterLightPicker = std::make_shared<lightpickers::StaticLightPicker>(lights);
  p.set_lightPicker(_casterLightPicker);
  p.set_shadowMethod(_shadowMethod);
  p.set_diffuseMethod(_diffuseMethod);
  p.set_ambientMethod(_ambientMethod);
  p.set_normalMethod(_normalMethod);
  p.set_specularMethod(_specularMethod);
  p.set_diffuseLightSources(_diffuseLightSources);
  p.set_specularLightSources(_specularLightSources);
}

void MultiPassMaterialBase::removeCasterLightPass() {
  if (!_casterLightPass) return;
  _casterLightPass->dispose();
  removePass(_casterLightPass);
  _casterLightPass = nullptr;
  _casterLightPicker = nullptr;
}

// Splits the picker's lights over as many passes as it takes, each starting where the previous one
// stopped. The old batches are thrown away first, so the offsets start from zero.
void MultiPassMaterialBase::initNonCasterLightPasses() {
  removeNonCasterLightPasses();
  auto& picker = rt::deref(_lightPicker);
  const auto excluded = casterLight();
  // Casting lights are batched along with the others, less the one the caster pass draws. Three
  // plain directional lights and one casting light owned by the caster pass give 3 + 1 - 1 = 3.
  int D = picker.get_numDirectionalLights() + picker.get_numCastingDirectionalLights();
  int P = picker.get_numPointLights() + picker.get_numCastingPointLights();
  const int R = picker.get_numLightProbes();
  for (const auto& light : picker.get_castingDirectionalLights())
    if (excluded && light == excluded) --D;
  for (const auto& light : picker.get_castingPointLights())
    if (excluded && light == excluded) --P;
  int d = 0, p = 0, r = 0;
  // Goes on until each of the three kinds is used up. If a pass takes 2 of 5 point lights, p
  // becomes 2 and the next pass starts at point light 2.
  while (d < D || p < P || r < R) {
    auto pass = std::make_shared<passes::LightingPass>(this);
    pass->set_enableLightFallOff(_enableLightFallOff);
    pass->set_includeCasters(true);
    pass->set_excludedLight(excluded);
    pass->set_directionalLightsOffset(static_cast<unsigned>(d));
    pass->set_pointLightsOffset(static_cast<unsigned>(p));
    pass->set_lightProbesOffset(static_cast<unsigned>(r));
    pass->set_diffuseMethod(nullptr);
    pass->set_ambientMethod(nullptr);
    pass->set_normalMethod(nullptr);
    pass->set_specularMethod(nullptr);
    // The light sources decide how many probes a batch takes: they are set
    // before the batch counts its lights, so that the count the batching
    // advances by is the one the pass keeps.
    pass->set_diffuseLightSources(_diffuseLightSources);
    pass->set_specularLightSources(_specularLightSources);
    pass->set_lightPicker(_lightPicker);
    pass->set_diffuseMethod(_diffuseMethod);
    pass->set_ambientMethod(_ambientMethod);
    pass->set_normalMethod(_normalMethod);
    pass->set_specularMethod(_specularMethod);
    _nonCasterLightPasses.push_back(pass);
    // Read only after the sources and the picker are set, as the pass works out its share from
    // them.
    const int taken = pass->get_numDirectionalLights() + pass->get_numPointLights() + pass->get_numLightProbes();
    d += pass->get_numDirectionalLights();
    p += pass->get_numPointLights();
    r += pass->get_numLightProbes();
    // When a pass takes nothing the offsets stand still, and without this exit the loop would add
    // passes forever.
    if (taken == 0) break;  // nothing more this kind of pass can take (no probe channel)
  }
}

// The light the batches must leave out. It is null without a caster pass, without a shadow method,
// or when that method has no casting light, and then nothing is left out.
std::shared_ptr<lights::LightBase> MultiPassMaterialBase::casterLight() const {
  return _casterLightPass && _shadowMethod ? _shadowMethod->get_castingLight() : nullptr;
}

// The light is taken off only if the picker really lists it as a caster. A picker holding just the
// shadow method's light gives 1 - 1 = 0, so there are no batches; a casting light from outside the
// picker leaves the count as it is.
int MultiPassMaterialBase::numBatchedLights() const {
  if (!_lightPicker) return 0;
  int n = get_numLights();
  if (const auto excluded = casterLight()) {
    for (const auto& light : _lightPicker->get_castingDirectionalLights())
      if (light == excluded) --n;
    for (const auto& light : _lightPicker->get_castingPointLights())
      if (light == excluded) --n;
  }
  return n;
}

void MultiPassMaterialBase::removeNonCasterLightPasses() {
  // Each batch is taken off the material's list before it is disposed of, so the list does not
  // keep a dead pass until the next relisting.
  for (const auto& p : _nonCasterLightPasses) {
    removePass(p);
    p->dispose();
  }
  _nonCasterLightPasses.clear();
}

void MultiPassMaterialBase::setBlendAndCompareModes() {
  // One value shared by the light passes, and by the effects pass when it lies over them.
  const bool F = _casterLightPass || _effectsPass;
  if (_casterLightPass) {
    _casterLightPass->setBlendMode(BlendMode::NORMAL);
    _casterLightPass->set_depthCompareMode(_depthCompareMode);
    _casterLightPass->set_forceSeparateMVP(F);
  }
  for (std::size_t i = 0; i < _nonCasterLightPasses.size(); ++i) {
    auto& pass = *_nonCasterLightPasses[i];
    pass.set_forceSeparateMVP(F);
    // The first light pass lays down the picture with the material's own compare mode, and the
    // rest add to it: 0.2 from the first and 0.3 from the second make 0.5. With a caster pass,
    // even batch 0 is added. Added passes draw the same surfaces again, so they need LESS_EQUAL;
    // plain LESS would reject the equal depths.
    if (i == 0 && !_casterLightPass) {
      pass.setBlendMode(BlendMode::NORMAL);
      pass.set_depthCompareMode(_depthCompareMode);
    } else {
      pass.setBlendMode(BlendMode::ADD);
      pass.set_depthCompareMode(CompareMode::LESS_EQUAL);
    }
  }
  if (_effectsPass) {
    // Decides whether the effects lie over light passes or are the whole picture. Both branches
    // set every option, because the pass object is kept from one rebuild to the next.
    if (_casterLightPass || !_nonCasterLightPasses.empty()) {
      _effectsPass->set_ignoreLights(true);
      _effectsPass->set_depthCompareMode(CompareMode::LESS_EQUAL);
      // As an example, lit 0.8 and an effect of 0.4 with share 0.25: the pass writes 0.1, and 0.75
      // * 0.8 + 0.1 = 0.7. Multiplying by alpha again would add only 0.025 and give 0.625. The
      // overlay blend is kept to the black starting method; a shadow method without picker lights
      // leaves the real diffuse in this pass, and plain LAYER stays.
      _effectsPass->setBlendMode(BlendMode::LAYER);
      // Over the light passes the effects start from black with alpha 0, and
      // each effect moves the colour a share a towards its own: what the
      // pass writes is the effects' colour already scaled by their share,
      // with that share as alpha. Blended as it stands over what the share
      // leaves of the lit picture, it gives the single-pass colour
      // (1 - a) lit + a effect; by its alpha again it would give a² effect.
      if (_effectsPass->get_diffuseMethod() != _diffuseMethod) _effectsPass->setOverlayBlend();
      _effectsPass->set_forceSeparateMVP(F);
    } else {
      // Alone, the pass draws like any first pass: opaque and with the material's own compare
      // mode.
      _effectsPass->set_ignoreLights(false);
      _effectsPass->set_depthCompareMode(_depthCompareMode);
      _effectsPass->setBlendMode(BlendMode::NORMAL);
      _effectsPass->set_forceSeparateMVP(false);
    }
  }
}

void MultiPassMaterialBase::dispose() {
  // Taken off first, so that a change event from the picker cannot reach the material while it is
  // being disposed of.
  if (_lightPicker) _lightPicker->removeEventListener("change", _lightsListener);
  MaterialBase::dispose();
  // Screen passes that are not listed (after a failed relisting) go too.
  auto listed = [&](const std::shared_ptr<passes::MaterialPassBase>& p) {
    return std::find(_passes.begin(), _passes.end(), p) != _passes.end();
  };
  // updateMaterial empties the list before refilling it, so an exception in between can leave a
  // pass that is held by its member alone.
  if (_effectsPass && !listed(_effectsPass)) _effectsPass->dispose();
  if (_casterLightPass && !listed(_casterLightPass)) _casterLightPass->dispose();
  for (const auto& p : _nonCasterLightPasses)
    if (!listed(p)) p->dispose();
}

// Binds the class to the names by which scripts reach it; a property given no setter, such as
// numMethods, is registered for reading only.
QN_REGISTER_CLASS(MultiPassMaterialBase, "q3d.materials.MultiPassMaterialBase", MaterialBase) {
  c.ctor<>();
  c.prop("enableLightFallOff", &MultiPassMaterialBase::get_enableLightFallOff, &MultiPassMaterialBase::set_enableLightFallOff);
  c.prop("alphaThreshold", &MultiPassMaterialBase::get_alphaThreshold, &MultiPassMaterialBase::set_alphaThreshold);
  c.prop("specularLightSources", &MultiPassMaterialBase::get_specularLightSources,
         &MultiPassMaterialBase::set_specularLightSources);
  c.prop("diffuseLightSources", &MultiPassMaterialBase::get_diffuseLightSources,
         &MultiPassMaterialBase::set_diffuseLightSources);
  c.prop("numMethods", &MultiPassMaterialBase::get_numMethods);
  c.prop("ambientMethod", &MultiPassMaterialBase::get_ambientMethod, &MultiPassMaterialBase::set_ambientMethod);
  c.prop("shadowMethod", &MultiPassMaterialBase::get_shadowMethod, &MultiPassMaterialBase::set_shadowMethod);
  c.prop("diffuseMethod", &MultiPassMaterialBase::get_diffuseMethod, &MultiPassMaterialBase::set_diffuseMethod);
  c.prop("specularMethod", &MultiPassMaterialBase::get_specularMethod, &MultiPassMaterialBase::set_specularMethod);
  c.prop("normalMethod", &MultiPassMaterialBase::get_normalMethod, &MultiPassMaterialBase::set_normalMethod);
  c.prop("normalMap", &MultiPassMaterialBase::get_normalMap, &MultiPassMaterialBase::set_normalMap);
  c.prop("gloss", &MultiPassMaterialBase::get_gloss, &MultiPassMaterialBase::set_gloss);
  c.prop("ambient", &MultiPassMaterialBase::get_ambient, &MultiPassMaterialBase::set_ambient);
  c.prop("specular", &MultiPassMaterialBase::get_specular, &MultiPassMaterialBase::set_specular);
  c.prop("ambientColor", &MultiPassMaterialBase::get_ambientColor, &MultiPassMaterialBase::set_ambientColor);
  c.prop("specularColor", &MultiPassMaterialBase::get_specularColor, &MultiPassMaterialBase::set_specularColor);
  c.prop("numLights", &MultiPassMaterialBase::get_numLights);
  c.prop("numNonCasters", &MultiPassMaterialBase::get_numNonCasters);
  c.method("addMethod", &MultiPassMaterialBase::addMethod);
  c.method("addMethodAt", &MultiPassMaterialBase::addMethodAt);
  c.method("hasMethod", &MultiPassMaterialBase::hasMethod);
  c.method("getMethodAt", &MultiPassMaterialBase::getMethodAt);
  c.method("removeMethod", &MultiPassMaterialBase::removeMethod);
  c.method("invalidateScreenPasses", &MultiPassMaterialBase::invalidateScreenPasses);
  c.method("updateScreenPasses", &MultiPassMaterialBase::updateScreenPasses);
  // Members the subclasses use, reachable by name too.
  struct Reach : MultiPassMaterialBase {
    using MultiPassMaterialBase::_alphaThreshold;
    using MultiPassMaterialBase::_ambientMethod;
    using MultiPassMaterialBase::_casterLightPass;
    using MultiPassMaterialBase::_diffuseLightSources;
    using MultiPassMaterialBase::_diffuseMethod;
    using MultiPassMaterialBase::_effectsPass;
    using MultiPassMaterialBase::_enableLightFallOff;
    using MultiPassMaterialBase::_nonCasterLightPasses;
    using MultiPassMaterialBase::_normalMethod;
    using MultiPassMaterialBase::_screenPassesInvalid;
    using MultiPassMaterialBase::_shadowMethod;
    using MultiPassMaterialBase::_specularLightSources;
    using MultiPassMaterialBase::_specularMethod;
    using MultiPassMaterialBase::initEffectsPass;
    using MultiPassMaterialBase::initPasses;
  };
  // Reach is never instantiated. Its using-declarations make the protected members nameable here,
  // and since &Reach::_alphaThreshold is still a pointer to a member of MultiPassMaterialBase, it
  // applies to any such object without a cast.
  c.prop("_alphaThreshold", [](MultiPassMaterialBase* o) { return o->*&Reach::_alphaThreshold; });
  c.prop("_ambientMethod", [](MultiPassMaterialBase* o) { return o->*&Reach::_ambientMethod; });
  c.prop("_casterLightPass", [](MultiPassMaterialBase* o) { return o->*&Reach::_casterLightPass; });
  c.prop("_diffuseLightSources", [](MultiPassMaterialBase* o) { return o->*&Reach::_diffuseLightSources; });
  c.prop("_diffuseMethod", [](MultiPassMaterialBase* o) { return o->*&Reach::_diffuseMethod; });
  c.prop("_effectsPass", [](MultiPassMaterialBase* o) { return o->*&Reach::_effectsPass; });
  c.prop("_enableLightFallOff", [](MultiPassMaterialBase* o) { return o->*&Reach::_enableLightFallOff; });
  // The lambda returns by value, so the caller gets a copy of the list and cannot add or remove
  // batches through it; the passes in it are the real ones.
  c.prop("_nonCasterLightPasses", [](MultiPassMaterialBase* o) { return o->*&Reach::_nonCasterLightPasses; });
  c.prop("_normalMethod", [](MultiPassMaterialBase* o) { return o->*&Reach::_normalMethod; });
  c.prop("_screenPassesInvalid", [](MultiPassMaterialBase* o) { return o->*&Reach::_screenPassesInvalid; });
  c.prop("_shadowMethod", [](MultiPassMaterialBase* o) { return o->*&Reach::_shadowMethod; });
  c.prop("_specularLightSources", [](MultiPassMaterialBase* o) { return o->*&Reach::_specularLightSources; });
  c.prop("_specularMethod", [](MultiPassMaterialBase* o) { return o->*&Reach::_specularMethod; });
  c.method("initEffectsPass", &Reach::initEffectsPass);
  c.method("initPasses", &Reach::initPasses);
  rt::bindMethod(c, "onLightsChange", &MultiPassMaterialBase::onLightsChange);
  c.prop("specularMap", &MultiPassMaterialBase::get_specularMap, &MultiPassMaterialBase::set_specularMap);
}

}  // namespace q3d::materials
