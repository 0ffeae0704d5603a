/*
 * Keeps the shader program and render state of one drawing pass, with a program, program id and
 * context for each stage. Setters that affect the shader text clear the programs, and the next
 * activate sees the gap and has updateProgram join the subclass's code with the animation code and
 * hand it to the program cache. activate sets the context up for drawing, and deactivate restores
 * it and records how many streams and textures were in use. Those two counts are shared by all
 * passes, so each activate has to be matched by a deactivate before another pass takes over the
 * stage.
 */
#include "q3d/materials/passes/MaterialPassBase.h"

#include "nme/errors/Error.h"
#include "nme/events/Event.h"
#include "q3d/animators/IAnimationSet.h"
#include "q3d/animators/IAnimator.h"
#include "q3d/animators/data/AnimationRegisterCache.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/AGALProgram3DCache.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/debug/Debug.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/materials/MaterialBase.h"
#include "q3d/materials/lightpickers/LightPickerBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/Trace.h"

namespace q3d::materials::passes {

// Static because they describe the stage, not a pass: how many streams and textures the pass last
// deactivated there had bound, whichever pass that was.
std::vector<int> MaterialPassBase::_previousUsedStreams(core::managers::Stage3DProxy::SLOTS, 0);
std::vector<int> MaterialPassBase::_previousUsedTexs(core::managers::Stage3DProxy::SLOTS, 0);

namespace {
constexpr std::size_t SLOTS = core::managers::Stage3DProxy::SLOTS;

std::size_t slotOf(const core::managers::Stage3DProxyPtr& proxy) {
  return static_cast<std::size_t>(rt::deref(proxy).get_stage3DIndex());
}

// Grows the vector to reach i instead of failing, so a stage index past the initial size still
// gets a slot. Growing may move the elements, so a reference from an earlier call on the same
// vector must not be kept.
template <class T>
T& at(std::vector<T>& v, std::size_t i, T fill = T()) {
  if (i >= v.size()) v.resize(i + 1, fill);
  return v[i];
}
}  // namespace

// An id of -1 marks a stage for which no program is held; dispose frees only ids from 0 up.
MaterialPassBase::MaterialPassBase(bool renderToTexture)
    : _program3Dids(SLOTS, -1), _program3Ds(SLOTS), _context3Ds(SLOTS), _renderToTexture(renderToTexture) {
  _lightsListener = makeListener([this](nme::events::Event& e) { onLightsChange(e); });
}

MaterialPassBase::~MaterialPassBase() {
  // The listener captures this, so left on a picker that outlives the pass it would call into a
  // destroyed object.
  if (_lightPicker) _lightPicker->removeEventListener("change", _lightsListener);
}

std::shared_ptr<MaterialBase> MaterialPassBase::get_material() const {
  if (!_material) return nullptr;
  // The owner is held as a plain pointer, so a shared one is obtained through its weak reference.
  // The result is null when no shared_ptr owns the material, as during its destruction.
  return std::static_pointer_cast<MaterialBase>(_material->weak_from_this().lock());
}

// Mipmap, smooth and repeat go into the sampler flags in the shader text, not into a constant, so
// a change needs a new program. The early return spares a rebuild when the value is the same.
bool MaterialPassBase::set_mipmap(bool value) {
  if (_mipmap == value) return _mipmap;
  _mipmap = value;
  invalidateShaderProgram();
  return _mipmap;
}

bool MaterialPassBase::set_smooth(bool value) {
  if (_smooth == value) return _smooth;
  _smooth = value;
  invalidateShaderProgram();
  return _smooth;
}

bool MaterialPassBase::set_repeat(bool value) {
  if (_repeat == value) return _repeat;
  _repeat = value;
  invalidateShaderProgram();
  return _repeat;
}

MaterialPassBase::Anisotropy MaterialPassBase::set_anisotropy(Anisotropy value) {
  if (_anisotropy == value) return _anisotropy;
  _anisotropy = value;
  invalidateShaderProgram();
  return _anisotropy;
}

// The set supplies part of the vertex code, so another set means another program. Sets are
// compared by pointer: altering the one already held does not pass through here.
MaterialPassBase::AnimationSetPtr MaterialPassBase::set_animationSet(const AnimationSetPtr& value) {
  if (_animationSet == value) return _animationSet;
  _animationSet = value;
  invalidateShaderProgram();
  return _animationSet;
}

bool MaterialPassBase::set_alphaPremultiplied(bool value) {
  _alphaPremultiplied = value;
  // With false the owning material is not asked to invalidate its passes. There is no test for an
  // equal value, so each call costs a rebuild at the next activate.
  invalidateShaderProgram(false);
  return _alphaPremultiplied;
}

MaterialPassBase::LightPickerPtr MaterialPassBase::set_lightPicker(const LightPickerPtr& value) {
  // The old picker is let go before the new one is stored, so passing the same picker again leaves
  // the listener attached. updateLights runs even for null, so that a subclass can drop its light
  // counts.
  if (_lightPicker) _lightPicker->removeEventListener("change", _lightsListener);
  _lightPicker = value;
  if (_lightPicker) _lightPicker->addEventListener("change", _lightsListener);
  updateLights();
  return _lightPicker;
}

void MaterialPassBase::onLightsChange(nme::events::Event&) { updateLights(); }

void MaterialPassBase::dispose() {
  if (_lightPicker) _lightPicker->removeEventListener("change", _lightsListener);
  // Released by id: an invalidation clears the program but keeps the id,
  // and that use must still be given back.
  for (std::size_t i = 0; i < SLOTS; ++i) {
    const int id = _program3Dids[i];
    if (id >= 0) {
      // The program is handed back to the stage's cache by id where there is a cache; without one
      // it is disposed directly, if it is still held.
      if (auto cache = core::managers::AGALProgram3DCache::getInstanceFromIndex(static_cast<int>(i)))
        cache->freeProgram3D(id);
      else if (_program3Ds[i])
        _program3Ds[i]->dispose();
    }
    _program3Ds[i] = nullptr;
    // Back to -1, so a second dispose does not free the same use twice.
    _program3Dids[i] = -1;
    _context3Ds[i] = nullptr;
  }
}

// This and the two code getters below are for subclasses to override; the base versions only raise
// an error.
void MaterialPassBase::render(core::base::IRenderable*, const Stage3DProxyPtr&, const Camera3DPtr&,
                              const nme::geom::Matrix3DPtr&) {
  errors::AbstractMethodError::raise();
}

std::string MaterialPassBase::getVertexCode() { errors::AbstractMethodError::raise(); }

std::string MaterialPassBase::getFragmentCode(const std::string&) { errors::AbstractMethodError::raise(); }

void MaterialPassBase::activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr&) {
  const std::size_t index = slotOf(stage3DProxy);
  const auto& contextPtr = stage3DProxy->get_context3D();
  auto& context = rt::deref(contextPtr);
  // A blended pass is tested against the depth buffer but does not write to it, whatever
  // _writeDepth says, so it does not hide what is drawn behind it later.
  context.setDepthTest(_writeDepth && !_enableBlending, _depthCompareMode);
  if (_enableBlending) context.setBlendFactors(_blendFactorSource, _blendFactorDest);
  // A program belongs to the context it was made in, so a replaced context calls for a rebuild
  // just as a cleared program does.
  if (at(_context3Ds, index) != contextPtr || !at(_program3Ds, index)) {
    _context3Ds[index] = contextPtr;
    updateProgram(stage3DProxy);
    dispatchEvent(std::make_shared<nme::events::Event>("change"));
  }
  // Unbinds what the previous pass used beyond this one's needs: after a pass with 5 streams, one
  // with 2 clears streams 2, 3 and 4. It has to follow updateProgram, because generating the code
  // can change the counts, as DistanceMapPass::getVertexCode does.
  for (int i = _numUsedStreams; i < at(_previousUsedStreams, index); ++i)
    context.setVertexBufferAt(i, nullptr, 0, nme::display3D::Context3DVertexBufferFormat::FLOAT_4);
  for (int i = _numUsedTextures; i < at(_previousUsedTexs, index); ++i) context.setTextureAt(i, nullptr);
  if (_animationSet && !_animationSet->get_usesCPU()) _animationSet->activate(stage3DProxy, this);
  context.setProgram(_program3Ds[index]);
  context.setCulling(_bothSides ? nme::display3D::Context3DTriangleFace::NONE : _defaultCulling);
  // deactivate puts these back. There is one set of saved values per pass, so a second activate
  // before deactivate would overwrite them.
  if (_renderToTexture) {
    _oldTarget = stage3DProxy->get_renderTarget();
    _oldSurface = stage3DProxy->get_renderSurfaceSelector();
    _oldDepthStencil = stage3DProxy->get_enableDepthAndStencil();
    _oldRect = stage3DProxy->get_scissorRect();
  }
}

void MaterialPassBase::deactivate(const Stage3DProxyPtr& stage3DProxy) {
  const std::size_t index = slotOf(stage3DProxy);
  // Read by the next activate on this stage, of this or another pass, to find the slots left
  // bound.
  at(_previousUsedStreams, index) = _numUsedStreams;
  at(_previousUsedTexs, index) = _numUsedTextures;
  if (_animationSet && !_animationSet->get_usesCPU()) _animationSet->deactivate(stage3DProxy, this);
  if (_renderToTexture) {
    stage3DProxy->setRenderTarget(_oldTarget, _oldDepthStencil, _oldSurface);
    stage3DProxy->set_scissorRect(_oldRect);
  }
  auto& context = rt::deref(stage3DProxy->get_context3D());
  // Leaves no culling and an ordinary writing depth test behind, so that this pass's settings do
  // not carry over into what is drawn next.
  context.setCulling(nme::display3D::Context3DTriangleFace::NONE);
  context.setDepthTest(true, CompareMode::LESS_EQUAL);
}

void MaterialPassBase::invalidateShaderProgram(bool updateMaterial) {
  // Only the pointers are cleared. The ids stay, because they are what dispose gives back to the
  // cache; the empty pointer is what makes activate rebuild.
  for (std::size_t i = 0; i < SLOTS; ++i) _program3Ds[i] = nullptr;
  if (_material && updateMaterial) _material->invalidatePasses(this);
}

void MaterialPassBase::updateProgram(const Stage3DProxyPtr& stage3DProxy) {
  std::string animatorCode, UVAnimatorCode, fragmentAnimatorCode;
  // Runs before the rest because generating the vertex code may set fields used afterwards, such
  // as stream counts and the choices getFragmentCode relies on.
  std::string vertexCode = getVertexCode();
  if (_animationSet && !_animationSet->get_usesCPU()) {
    const std::string& profile = stage3DProxy->get_profile();
    animatorCode = _animationSet->getAGALVertexCode(this, _animatableAttributes, _animationTargetRegisters, profile);
    if (_needFragmentAnimation) fragmentAnimatorCode = _animationSet->getAGALFragmentCode(this, _shadedTarget, profile);
    if (_needUVAnimation) UVAnimatorCode = _animationSet->getAGALUVCode(this, _UVSource, _UVTarget);
    _animationSet->doneAGALCode(this);
  } else {
    // Without animation on the GPU, each attribute is simply copied into the register the vertex
    // code reads: attribute va0 and target vt0 give "mov vt0, va0". The shorter of the two lists
    // sets how many are copied.
    for (std::size_t i = 0; i < _animatableAttributes.size() && i < _animationTargetRegisters.size(); ++i)
      animatorCode += "mov " + _animationTargetRegisters[i] + ", " + _animatableAttributes[i] + "\n";
    if (_needUVAnimation) UVAnimatorCode = "mov " + _UVTarget + "," + _UVSource + "\n";
  }
  // The animation code goes in front, since the pass's own code reads the registers it fills, like
  // vt0 in DistanceMapPass.
  vertexCode = animatorCode + UVAnimatorCode + vertexCode;
  // Has to come after getVertexCode: DistanceMapPass, for one, decides there whether the alpha
  // test is built in and only reads that choice here.
  const std::string fragmentCode = getFragmentCode(fragmentAnimatorCode);
  if (debug::Debug::active) {
    QN_TRACE(rt::Dynamic("Compiling AGAL Code:"));
    QN_TRACE(rt::Dynamic("--------------------"));
    QN_TRACE(rt::Dynamic(vertexCode));
    QN_TRACE(rt::Dynamic("--------------------"));
    QN_TRACE(rt::Dynamic(fragmentCode));
  }
  // Nothing in this function stores the program itself, yet activate sends _program3Ds for this
  // stage straight afterwards, so this call has to have filled it.
  core::managers::AGALProgram3DCache::getInstance(stage3DProxy)->setProgram3D(this, vertexCode, fragmentCode);
}

// The result is source * source factor + destination * destination factor. LAYER with source 1,
// alpha 0.25 over 0.5 gives 0.25 + 0.375 = 0.625; MULTIPLY of 0.5 and 0.5 gives 0.25; ALPHA drops
// the source colour and scales the destination by the source's alpha. Each mode but NORMAL enables
// blending, which also stops depth writes in activate. An unsupported mode raises before a field
// is changed.
void MaterialPassBase::setBlendMode(nme::display::BlendMode mode) {
  using nme::display::BlendMode;
  switch (mode) {
    case BlendMode::NORMAL:
      _blendFactorSource = BlendFactor::ONE;
      _blendFactorDest = BlendFactor::ZERO;
      _enableBlending = false;
      break;
    case BlendMode::LAYER:
      _blendFactorSource = BlendFactor::SOURCE_ALPHA;
      _blendFactorDest = BlendFactor::ONE_MINUS_SOURCE_ALPHA;
      _enableBlending = true;
      break;
    case BlendMode::MULTIPLY:
      _blendFactorSource = BlendFactor::ZERO;
      _blendFactorDest = BlendFactor::SOURCE_COLOR;
      _enableBlending = true;
      break;
    case BlendMode::ADD:
      _blendFactorSource = BlendFactor::SOURCE_ALPHA;
      _blendFactorDest = BlendFactor::ONE;
      _enableBlending = true;
      break;
    case BlendMode::ALPHA:
      _blendFactorSource = BlendFactor::ZERO;
      _blendFactorDest = BlendFactor::SOURCE_ALPHA;
      _enableBlending = true;
      break;
    default:
      nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Unsupported blend mode!"));
  }
}

// Differs from LAYER in the source factor of ONE, which suits colours already multiplied by their
// alpha: 0.25 stored for red 1 at alpha 0.25, over 0.5, gives 0.25 + 0.375 = 0.625.
void MaterialPassBase::setOverlayBlend() {
  _blendFactorSource = BlendFactor::ONE;
  _blendFactorDest = BlendFactor::ONE_MINUS_SOURCE_ALPHA;
  _enableBlending = true;
}

void MaterialPassBase::updateAnimationState(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                                            const Camera3DPtr& camera) {
  auto animator = rt::deref(renderable).get_animator();
  // The two counts are also the first free vertex constant and stream after the pass's own:
  // DistanceMapPass uses 10 constants, vc0 to vc9, so vc10 is the next. The renderable needs an
  // animator when this is called.
  rt::deref(animator).setRenderState(stage3DProxy, renderable, _numUsedVertexConstants, _numUsedStreams, camera);
}

QN_REGISTER_CLASS(MaterialPassBase, "q3d.materials.passes.MaterialPassBase", nme::events::EventDispatcher) {
  // The static stream and texture counts are shared by all passes and have no lock, so passes must
  // not be used from several threads at once.
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<bool>(rt::declared);
  c.field("_program3Dids", &MaterialPassBase::_program3Dids, rt::readOnly);
  c.prop("material", &MaterialPassBase::get_material);
  c.prop("writeDepth", &MaterialPassBase::get_writeDepth, &MaterialPassBase::set_writeDepth);
  c.prop("mipmap", &MaterialPassBase::get_mipmap, &MaterialPassBase::set_mipmap);
  c.prop("smooth", &MaterialPassBase::get_smooth, &MaterialPassBase::set_smooth);
  c.prop("repeat", &MaterialPassBase::get_repeat, &MaterialPassBase::set_repeat);
  c.prop("bothSides", &MaterialPassBase::get_bothSides, &MaterialPassBase::set_bothSides);
  c.prop("depthCompareMode", &MaterialPassBase::get_depthCompareMode, &MaterialPassBase::set_depthCompareMode);
  c.prop("animationSet", &MaterialPassBase::get_animationSet, &MaterialPassBase::set_animationSet);
  // Registered without setters, like the counts below: the flag is given to the constructor, and
  // the counts follow from the shader code.
  c.prop("renderToTexture", &MaterialPassBase::get_renderToTexture);
  c.prop("numUsedStreams", &MaterialPassBase::get_numUsedStreams);
  c.prop("numUsedVertexConstants", &MaterialPassBase::get_numUsedVertexConstants);
  c.prop("numUsedFragmentConstants", &MaterialPassBase::get_numUsedFragmentConstants);
  c.prop("numUsedVaryings", &MaterialPassBase::get_numUsedVaryings);
  c.prop("needFragmentAnimation", &MaterialPassBase::get_needFragmentAnimation);
  c.prop("needUVAnimation", &MaterialPassBase::get_needUVAnimation);
  c.prop("alphaPremultiplied", &MaterialPassBase::get_alphaPremultiplied, &MaterialPassBase::set_alphaPremultiplied);
  c.method("setBlendMode", &MaterialPassBase::setBlendMode);
  c.method("setOverlayBlend", &MaterialPassBase::setOverlayBlend);
  c.method("dispose", &MaterialPassBase::dispose);
  c.method("invalidateShaderProgram", &MaterialPassBase::invalidateShaderProgram);
  c.method("activate", &MaterialPassBase::activate);
  c.method("getFragmentCode", &MaterialPassBase::getFragmentCode);
  c.method("getVertexCode", &MaterialPassBase::getVertexCode);
  // The drawing steps the materials and renderers call, reached by name.
  c.method("render", &MaterialPassBase::render);
  c.method("updateAnimationState", &MaterialPassBase::updateAnimationState);
  c.method("updateLights", &MaterialPassBase::updateLights);
  c.method("updateProgram", &MaterialPassBase::updateProgram);
  rt::bindMethod(c, "onLightsChange", &MaterialPassBase::onLightsChange);
  c.field("animationRegisterCache", &MaterialPassBase::animationRegisterCache);
}

}  // namespace q3d::materials::passes
