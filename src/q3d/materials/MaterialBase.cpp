/*
 * Manages a material's ordered render passes plus one depth and one distance pass, and keeps them
 * in step with shared settings, a light picker and an animation set. Setters push a value to the
 * passes already present, and addPass gives the stored values to a newcomer. Owners bring the
 * animation set through their animators; when it changes, invalidatePasses drops the shader
 * programs and has the animators test the passes again. Passes report back with "change" events,
 * from which the ids are recomputed. Drawing runs as activate, render, deactivate, for a pass
 * index or for depth.
 */
#include "q3d/materials/MaterialBase.h"

#include <algorithm>
#include <cmath>

#include "nme/errors/Error.h"
#include "nme/events/Event.h"
#include "q3d/animators/IAnimationSet.h"
#include "q3d/animators/IAnimator.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IMaterialOwner.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/materials/lightpickers/LightPickerBase.h"
#include "q3d/materials/passes/DepthMapPass.h"
#include "q3d/materials/passes/DistanceMapPass.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials {

// Source of the unique ids: the constructor takes the current value and then adds one, so the
// first material gets 0 and the second 1.
int MaterialBase::MATERIAL_ID_COUNT = 0;

namespace {
// The first program id a pass holds in any context slot, or -1.
int firstProgramId(const passes::MaterialPassBase& pass) {
  // An entry of -1 marks a slot without a program, so slots of -1, 7, 4 give 7.
  for (int id : pass._program3Dids)
    if (id != -1) return id;
  return -1;
}

// Truncation toward zero keeping the low 32 bits, as a 32-bit sum wraps.
std::int32_t wrap32(double v) {
  // NaN and the infinities count as 0, since converting them to an integer is undefined.
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(v);
  // The bounds lie just inside the 64-bit signed range, so the first cast is defined; the unsigned
  // step then keeps the low 32 bits. For example, 5000000000 becomes 705032704.
  if (t >= -9.2e18 && t <= 9.2e18) return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(t)));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::fmod(std::fabs(t), 18446744073709551616.0))));
}

// The material holds its set as a plain object, so the interface is found by a cast; null comes
// out both for null and for an object without that interface.
std::shared_ptr<animators::IAnimationSet> asSet(const rt::ObjectPtr& set) {
  return std::dynamic_pointer_cast<animators::IAnimationSet>(set);
}
}  // namespace

MaterialBase::MaterialBase() : library::assets::NamedAssetBase("null") {
  _depthPass = std::make_shared<passes::DepthMapPass>();
  _distancePass = std::make_shared<passes::DistanceMapPass>();
  // The listeners are kept in fields so that the very ones registered can be handed to
  // removeEventListener later. They capture a bare this, which is why the destructor has to take
  // them off.
  _passListener = makeListener([this](nme::events::Event& e) { onPassChange(e); });
  _depthListener = makeListener([this](nme::events::Event& e) { onDepthPassChange(e); });
  _distanceListener = makeListener([this](nme::events::Event& e) { onDistancePassChange(e); });
  _depthPass->addEventListener("change", _depthListener);
  _distancePass->addEventListener("change", _distanceListener);
  set_alphaPremultiplied(false);
  _uniqueId = MATERIAL_ID_COUNT++;
}

MaterialBase::~MaterialBase() {
  // The passes may outlive the material (a caller may hold one): they must
  // not call back into it.
  for (const auto& p : _passes)
    if (p) {
      p->removeEventListener("change", _passListener);
      // A pass that has since been tied to another material keeps that link; a pointer to this
      // object would dangle and is cleared.
      if (p->materialPtr() == this) p->set_material(nullptr);
    }
  if (_depthPass) _depthPass->removeEventListener("change", _depthListener);
  if (_distancePass) _distancePass->removeEventListener("change", _distanceListener);
}

MaterialBase::LightPickerPtr MaterialBase::set_lightPicker(const LightPickerPtr& value) {
  // Setting the same picker again leaves the passes untouched.
  if (value == _lightPicker) return value;
  _lightPicker = value;
  for (int i = 0; i < _numPasses; ++i) {
    auto& pass = *_passes[static_cast<std::size_t>(i)];
    // Each pass gets what lightPickerFor returns for it rather than the stored picker directly.
    // addPass asks the same function, so passes added before and after this call are treated
    // alike.
    pass.set_lightPicker(lightPickerFor(pass));
  }
  return value;
}

bool MaterialBase::set_mipmap(bool value) {
  _mipmap = value;
  for (int i = 0; i < _numPasses; ++i) _passes[static_cast<std::size_t>(i)]->set_mipmap(value);
  return value;
}

bool MaterialBase::set_smooth(bool value) {
  _smooth = value;
  for (int i = 0; i < _numPasses; ++i) _passes[static_cast<std::size_t>(i)]->set_smooth(value);
  return value;
}

bool MaterialBase::set_repeat(bool value) {
  _repeat = value;
  for (int i = 0; i < _numPasses; ++i) _passes[static_cast<std::size_t>(i)]->set_repeat(value);
  return value;
}

MaterialBase::Anisotropy MaterialBase::set_anisotropy(Anisotropy value) {
  _anisotropy = value;
  for (int i = 0; i < _numPasses; ++i) _passes[static_cast<std::size_t>(i)]->set_anisotropy(value);
  return value;
}

bool MaterialBase::set_bothSides(bool value) {
  _bothSides = value;
  for (int i = 0; i < _numPasses; ++i) _passes[static_cast<std::size_t>(i)]->set_bothSides(value);
  // The depth and distance passes follow this setting too, whereas the setters here for mipmap,
  // smooth, repeat, anisotropy and alphaPremultiplied reach the ordinary passes alone.
  _depthPass->set_bothSides(value);
  _distancePass->set_bothSides(value);
  return value;
}

bool MaterialBase::set_alphaPremultiplied(bool value) {
  _alphaPremultiplied = value;
  for (int i = 0; i < _numPasses; ++i) _passes[static_cast<std::size_t>(i)]->set_alphaPremultiplied(value);
  return value;
}

void MaterialBase::addOwner(core::base::IMaterialOwner* owner) {
  // The pointer is bare, so an owner must be taken off with removeOwner before it is destroyed.
  // The same owner may be listed more than once, and removeOwner drops one listing per call.
  _owners.push_back(&rt::deref(owner));
  auto animator = owner->get_animator();
  if (!animator) return;
  const auto& set = animator->get_animationSet();
  // Sets are compared by identity. If owners arrive with sets A, A and B, the first stores A and
  // invalidates the passes, the second returns early below, and the third raises this error. An
  // owner without an animator has already returned above.
  if (_animationSet && set != _animationSet)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "A Material instance cannot be shared across renderables with different animator libraries"));
  if (_animationSet == set) return;
  // Stored before invalidatePasses runs, because that reads the field to decide whether the
  // owners' animators test the passes.
  _animationSet = set;
  const auto gpuSet = asSet(_animationSet);
  for (int i = 0; i < _numPasses; ++i) _passes[static_cast<std::size_t>(i)]->set_animationSet(gpuSet);
  _depthPass->set_animationSet(gpuSet);
  _distancePass->set_animationSet(gpuSet);
  invalidatePasses(nullptr);
}

void MaterialBase::addOwnerByName(const rt::ObjectPtr& held) {
  auto* owner = dynamic_cast<core::base::IMaterialOwner*>(held.get());
  if (!owner) rt::throwNullReference();
  // The list of owners holds bare pointers, so an owner that comes in by name is kept alive here
  // until a matching removeOwner.
  _ownersListedByName.push_back(held);
  addOwner(owner);
}

void MaterialBase::removeOwner(core::base::IMaterialOwner* owner) {
  auto it = std::find(_owners.begin(), _owners.end(), owner);
  // An owner that is not listed is ignored, and the animation set stays as it is.
  if (it == _owners.end()) return;
  _owners.erase(it);
  // One listing goes with one hold: an owner listed twice stays held once.
  auto held = std::find_if(_ownersListedByName.begin(), _ownersListedByName.end(), [owner](const rt::ObjectPtr& o) {
    return dynamic_cast<core::base::IMaterialOwner*>(o.get()) == owner;
  });
  rt::ObjectPtr released;  // goes last, when nothing here is in use any more
  if (held != _ownersListedByName.end()) {
    released = std::move(*held);
    _ownersListedByName.erase(held);
  }
  // The animation set lasts as long as one listing is left. Once the last has gone it is cleared,
  // so the next owner may bring a different set without raising the error in addOwner.
  if (!_owners.empty()) return;
  _animationSet = nullptr;
  for (int i = 0; i < _numPasses; ++i) _passes[static_cast<std::size_t>(i)]->set_animationSet(nullptr);
  _depthPass->set_animationSet(nullptr);
  _distancePass->set_animationSet(nullptr);
  // With the set already cleared, this drops the shader programs and skips the compatibility
  // tests.
  invalidatePasses(nullptr);
}

void MaterialBase::addPass(const PassPtr& pass) {
  auto& p = rt::deref(pass);
  _passes.push_back(pass);
  ++_numPasses;
  p.set_animationSet(asSet(_animationSet));
  p.set_alphaPremultiplied(_alphaPremultiplied);
  p.set_mipmap(_mipmap);
  p.set_smooth(_smooth);
  p.set_repeat(_repeat);
  p.set_anisotropy(_anisotropy);
  p.set_lightPicker(lightPickerFor(p));
  p.set_bothSides(_bothSides);
  // The listener goes on after the settings, so a "change" sent while the pass is being set up
  // does not reach onPassChange.
  p.addEventListener("change", _passListener);
  invalidatePasses(nullptr);
}

void MaterialBase::removePass(const PassPtr& pass) {
  auto it = std::find(_passes.begin(), _passes.end(), pass);
  if (it == _passes.end()) return;
  // Later passes move down by one, so an index a caller took before this call may name a different
  // pass afterwards.
  _passes.erase(it);
  // The count must match the size of _passes, because the setters' loops and passAt rely on it
  // when they index the vector.
  --_numPasses;
}

void MaterialBase::clearPasses() {
  // A dropped pass may live on in a caller's hands, so it must stop reporting to this material.
  for (const auto& p : _passes) p->removeEventListener("change", _passListener);
  _passes.clear();
  _numPasses = 0;
}

// Drops the shader programs and, when there is an animation set, lets the animator of each owner
// test the passes again. Callers here give null; a given triggerPass is spared the invalidation
// but is still tested.
void MaterialBase::invalidatePasses(passes::MaterialPassBase* triggerPass) {
  _depthPass->invalidateShaderProgram();
  _distancePass->invalidateShaderProgram();
  if (_animationSet) {
    // The reset comes before the first testGPUCompatibility, so it cannot undo what the tests
    // settle.
    if (auto set = asSet(_animationSet)) set->resetGPUCompatibility();
    for (auto* owner : _owners)
      if (auto animator = owner->get_animator()) {
        animator->testGPUCompatibility(_depthPass.get());
        animator->testGPUCompatibility(_distancePass.get());
      }
  }
  // The count is taken once while the size is checked on each turn: passes appended by a call
  // inside the loop are not visited, and a vector that has become shorter is not read past its
  // end.
  const int n = _numPasses;
  for (int i = 0; i < n && i < static_cast<int>(_passes.size()); ++i) {
    auto& pass = *_passes[static_cast<std::size_t>(i)];
    if (&pass != triggerPass) pass.invalidateShaderProgram(false);
    if (_animationSet)
      for (auto* owner : _owners)
        if (auto animator = owner->get_animator()) animator->testGPUCompatibility(&pass);
  }
}

passes::MaterialPassBase& MaterialBase::passAt(int index) const {
  // The shared range check of the calls that take an index. With no passes, deactivate asks for
  // index -1 and ends here in a null reference error instead of reading outside the vector.
  if (index < 0 || index >= _numPasses) rt::throwNullReference();
  return *_passes[static_cast<std::size_t>(index)];
}

bool MaterialBase::passRendersToTexture(int index) const { return passAt(index).get_renderToTexture(); }

void MaterialBase::activatePass(int index, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  passAt(index).activate(stage3DProxy, camera);
}

void MaterialBase::renderPass(int index, core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                              core::traverse::EntityCollector* entityCollector,
                              const nme::geom::Matrix3DPtr& viewProjection) {
  auto& collector = rt::deref(entityCollector);
  // Collected anew on each call and ahead of the drawing, because the lights are gathered for this
  // one renderable.
  if (_lightPicker) _lightPicker->collectLights(renderable, entityCollector);
  auto& pass = passAt(index);
  // The animation state belongs to the renderable, not the pass, so it is updated before each
  // draw; a renderable without an animator skips the step.
  if (rt::deref(renderable).get_animator()) pass.updateAnimationState(renderable, stage3DProxy, collector.get_camera());
  pass.render(renderable, stage3DProxy, collector.get_camera(), viewProjection);
}

void MaterialBase::deactivatePass(int index, const Stage3DProxyPtr& stage3DProxy) { passAt(index).deactivate(stage3DProxy); }

// Acts on the last pass: with three passes, that is index 2.
void MaterialBase::deactivate(const Stage3DProxyPtr& stage3DProxy) { passAt(_numPasses - 1).deactivate(stage3DProxy); }

bool MaterialBase::hasDepthAlphaThreshold() const { return _depthPass->get_alphaThreshold() > 0; }

passes::MaterialPassBase& MaterialBase::depthPassInUse() const {
  if (_distanceBasedDepthRender) return *_distancePass;
  return *_depthPass;
}

void MaterialBase::activateForDepth(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera, bool distanceBased) {
  // The choice is remembered because renderDepth and deactivateForDepth take no such flag. Both
  // work on the pass chosen here, so one depth round must be finished before another of the other
  // kind is activated.
  _distanceBasedDepthRender = distanceBased;
  depthPassInUse().activate(stage3DProxy, camera);
}

// Unlike renderPass, this takes the camera from the caller instead of the collector and gathers no
// lights. It relies on activateForDepth having chosen the pass.
void MaterialBase::renderDepth(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                               const Camera3DPtr& camera, const nme::geom::Matrix3DPtr& viewProjection) {
  auto& pass = depthPassInUse();
  if (rt::deref(renderable).get_animator()) pass.updateAnimationState(renderable, stage3DProxy, camera);
  pass.render(renderable, stage3DProxy, camera, viewProjection);
}

void MaterialBase::deactivateForDepth(const Stage3DProxyPtr& stage3DProxy) { depthPassInUse().deactivate(stage3DProxy); }

// Rebuilds the render order id from the passes, whichever of them sent the event. Their weights
// are 1, 1000, 1000000 and so on: first program ids 5 and 12 give 5 + 12000 = 12005. A pass
// without a program adds nothing but still uses up its weight, so 5, none, 2 gives 2000005.
void MaterialBase::onPassChange(nme::events::Event&) {
  std::int32_t id = 0;
  double f = 1;
  for (int i = 0; i < _numPasses; ++i) {
    const int first = firstProgramId(*_passes[static_cast<std::size_t>(i)]);
    if (first != -1)
      id = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) + static_cast<std::uint32_t>(wrap32(first * f)));
    f *= 1000;
  }
  _renderOrderId = id;
}

void MaterialBase::onDepthPassChange(nme::events::Event&) {
  const int first = firstProgramId(*_depthPass);
  // Without a program the id becomes 0, so the -1 marker does not get into the field.
  _depthPassId = first == -1 ? 0 : first;
}

void MaterialBase::onDistancePassChange(nme::events::Event&) {
  const int first = firstProgramId(*_distancePass);
  // The field is shared with onDepthPassChange, so it holds the id from whichever of the two
  // passes reported last.
  _depthPassId = first == -1 ? 0 : first;
}

// Disposes the passes but leaves them listed; the ordinary ones also keep their listener until
// clearPasses or the destructor takes it off.
void MaterialBase::dispose() {
  for (int i = 0; i < _numPasses; ++i) _passes[static_cast<std::size_t>(i)]->dispose();
  _depthPass->dispose();
  _distancePass->dispose();
  _depthPass->removeEventListener("change", _depthListener);
  _distancePass->removeEventListener("change", _distanceListener);
}

QN_REGISTER_CLASS(MaterialBase, "q3d.materials.MaterialBase", library::assets::NamedAssetBase) {
  c.ctor<>();
  c.staticField("MATERIAL_ID_COUNT", &MaterialBase::MATERIAL_ID_COUNT);
  c.field("extra", &MaterialBase::extra);
  c.field("_classification", &MaterialBase::_classification);
  c.prop("assetType", &MaterialBase::get_assetType);
  c.prop("lightPicker", &MaterialBase::get_lightPicker, &MaterialBase::set_lightPicker);
  c.prop("mipmap", &MaterialBase::get_mipmap, &MaterialBase::set_mipmap);
  c.prop("smooth", &MaterialBase::get_smooth, &MaterialBase::set_smooth);
  c.prop("repeat", &MaterialBase::get_repeat, &MaterialBase::set_repeat);
  c.prop("anisotropy", &MaterialBase::get_anisotropy, &MaterialBase::set_anisotropy);
  c.prop("bothSides", &MaterialBase::get_bothSides, &MaterialBase::set_bothSides);
  c.prop("alphaPremultiplied", &MaterialBase::get_alphaPremultiplied, &MaterialBase::set_alphaPremultiplied);
  c.prop("depthCompareMode", &MaterialBase::get_depthCompareMode, &MaterialBase::set_depthCompareMode);
  c.prop("blendMode", &MaterialBase::get_blendMode, &MaterialBase::set_blendMode);
  c.prop("requiresBlending", &MaterialBase::get_requiresBlending);
  c.prop("uniqueId", &MaterialBase::get_uniqueId);
  c.prop("numPasses", &MaterialBase::get_numPasses);
  c.prop("animationSet", &MaterialBase::get_animationSet);
  // Counts listings, so an owner added twice counts as two.
  c.propFn("numOwners", [](rt::Object* o) {
    return rt::Dynamic(static_cast<int>(static_cast<MaterialBase*>(o)->get_owners().size()));
  });
  c.method("hasDepthAlphaThreshold", &MaterialBase::hasDepthAlphaThreshold);
  c.method("passRendersToTexture", &MaterialBase::passRendersToTexture);
  c.method("dispose", &MaterialBase::dispose);
  c.method("activateForDepth", &MaterialBase::activateForDepth);
  c.method("activatePass", &MaterialBase::activatePass);
  c.method("addPass", &MaterialBase::addPass);
  c.method("clearPasses", &MaterialBase::clearPasses);
  c.method("deactivateForDepth", &MaterialBase::deactivateForDepth);
  c.method("deactivatePass", &MaterialBase::deactivatePass);
  c.method("removePass", &MaterialBase::removePass);
  c.method("updateMaterial", &MaterialBase::updateMaterial);
  c.method("deactivate", &MaterialBase::deactivate);
  // Members the subclasses use, reachable by name too.
  struct Reach : MaterialBase {
    using MaterialBase::_alphaPremultiplied;
    using MaterialBase::_animationSet;
    using MaterialBase::_anisotropy;
    using MaterialBase::_blendMode;
    using MaterialBase::_bothSides;
    using MaterialBase::_depthCompareMode;
    using MaterialBase::_depthPass;
    using MaterialBase::_depthPassId;
    using MaterialBase::_distanceBasedDepthRender;
    using MaterialBase::_distancePass;
    using MaterialBase::_lightPicker;
    using MaterialBase::_mipmap;
    using MaterialBase::_numPasses;
    using MaterialBase::_passes;
    using MaterialBase::_renderOrderId;
    using MaterialBase::_repeat;
    using MaterialBase::_smooth;
    using MaterialBase::_uniqueId;
  };
  // Reach makes the inherited members public through its using declarations. A pointer formed that
  // way still has the type of a MaterialBase member, so it applies to a plain MaterialBase and no
  // Reach object is needed. These entries pass a getter and no setter.
  c.prop("_alphaPremultiplied", [](MaterialBase* o) { return o->*&Reach::_alphaPremultiplied; });
  c.prop("_animationSet", [](MaterialBase* o) { return o->*&Reach::_animationSet; });
  c.prop("_anisotropy", [](MaterialBase* o) { return o->*&Reach::_anisotropy; });
  c.prop("_blendMode", [](MaterialBase* o) { return o->*&Reach::_blendMode; });
  c.prop("_bothSides", [](MaterialBase* o) { return o->*&Reach::_bothSides; });
  c.prop("_depthCompareMode", [](MaterialBase* o) { return o->*&Reach::_depthCompareMode; });
  c.prop("_depthPass", [](MaterialBase* o) { return o->*&Reach::_depthPass; });
  c.prop("_depthPassId", [](MaterialBase* o) { return o->*&Reach::_depthPassId; });
  c.prop("_distanceBasedDepthRender", [](MaterialBase* o) { return o->*&Reach::_distanceBasedDepthRender; });
  c.prop("_distancePass", [](MaterialBase* o) { return o->*&Reach::_distancePass; });
  c.prop("_lightPicker", [](MaterialBase* o) { return o->*&Reach::_lightPicker; });
  c.prop("_mipmap", [](MaterialBase* o) { return o->*&Reach::_mipmap; });
  c.prop("_numPasses", [](MaterialBase* o) { return o->*&Reach::_numPasses; });
  c.prop("_passes", [](MaterialBase* o) { return o->*&Reach::_passes; });
  c.prop("_renderOrderId", [](MaterialBase* o) { return o->*&Reach::_renderOrderId; });
  c.prop("_repeat", [](MaterialBase* o) { return o->*&Reach::_repeat; });
  c.prop("_smooth", [](MaterialBase* o) { return o->*&Reach::_smooth; });
  c.prop("_uniqueId", [](MaterialBase* o) { return o->*&Reach::_uniqueId; });
  // The owners and the pass drawing, as the renderers and meshes use them.
  c.prop("owners", &MaterialBase::get_owners);
  // Goes through addOwnerByName rather than addOwner, so an owner handed over by name is also kept
  // alive while listed.
  c.methodFn("addOwner", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<MaterialBase*>(o)->addOwnerByName(rt::arg(a, 0).asObject());
    return rt::Dynamic();
  });
  c.method("removeOwner", &MaterialBase::removeOwner);
  c.method("invalidatePasses", &MaterialBase::invalidatePasses);
  c.method("renderPass", &MaterialBase::renderPass);
  c.method("renderDepth", &MaterialBase::renderDepth);
  rt::bindMethod(c, "onPassChange", &MaterialBase::onPassChange);
  c.prop("_owners", &MaterialBase::get_owners);
}

}  // namespace q3d::materials
