/*
 * Compiles a material's shading methods and lights into one program and draws renderables with it.
 * A change that affects the program's code leads to invalidateShaderProgram; the next
 * updateProgram compiles through reset, copies code and register indices out of the compiler, and
 * disposes of it. Those indices then steer activate, render and deactivate. The vertex and
 * fragment constant arrays are shared with the method records: the methods write their values into
 * them, and render uploads them just before it draws. A program that cannot hold its registers is
 * retried in reduced forms, and if none fits, _unfit turns the pass off.
 */
#include "q3d/materials/passes/CompiledPass.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "q3d/debug/Debug.h"
#include "nme/events/Event.h"
#include "q3d/materials/passes/ConstantData.h"

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/events/ShadingMethodEvent.h"
#include "q3d/materials/LightSources.h"
#include "q3d/materials/compilation/ShaderCompiler.h"
#include "q3d/materials/methods/BasicAmbientMethod.h"
#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "q3d/materials/methods/BasicNormalMethod.h"
#include "q3d/materials/methods/BasicSpecularMethod.h"
#include "q3d/materials/methods/MethodVOSet.h"
#include "q3d/materials/methods/ShaderMethodSetup.h"
#include "q3d/materials/methods/ShadowMapMethodBase.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::passes {

namespace {
// Resizes in place: the method records hold these very arrays.
void reSize(std::vector<double>& v, std::size_t n) { v.resize(n, 0.0); }

using constants::at;

// Grows the array where the 16 numbers would not fit and never shrinks it, so a matrix may be
// written past the current end.
void copyRaw(const nme::geom::Matrix3D& m, std::vector<double>& out, int offset, bool transpose) {
  if (static_cast<int>(out.size()) < offset + 16) out.resize(static_cast<std::size_t>(offset) + 16, 0.0);
  m.copyRawDataTo(out, offset, transpose);
}

// The product lhs * rhs of two column-major matrices, transposed into out at
// offset; in place, as it runs for every renderable of every frame.
void copyProductTransposed(const std::vector<double>& lhs, const std::vector<double>& rhs, std::vector<double>& out,
                           int offset) {
  if (static_cast<int>(out.size()) < offset + 16) out.resize(static_cast<std::size_t>(offset) + 16, 0.0);
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      // In a column-major matrix, element (row, c) sits at c × 4 + row. The result goes to row × 4
      // + c, so that each register holds one row: the x translation, at index 12 of an ordinary
      // product, lands at offset + 3. out must be neither lhs nor rhs, as it is written while they
      // are still being read.
      double s = 0;
      for (int k = 0; k < 4; ++k) s += lhs[static_cast<std::size_t>(k * 4 + row)] * rhs[static_cast<std::size_t>(c * 4 + k)];
      out[static_cast<std::size_t>(offset + row * 4 + c)] = s;
    }
}
}  // namespace

// The material is kept as a plain pointer. The listener is stored because the same object is
// needed again to remove it.
CompiledPass::CompiledPass(MaterialBase* material) : MaterialPassBase(false) {
  _material = material;
  _methodSetup = std::make_shared<methods::ShaderMethodSetup>();
  _setupListener = makeListener([this](nme::events::Event& e) { onShaderInvalidated(e); });
  _methodSetup->addEventListener(events::ShadingMethodEvent::SHADER_INVALIDATED, _setupListener);
}

// The listener captures this, and the setup is shared and may outlive the pass, so it must not
// keep a listener to a destroyed object. After dispose the setup is null and there is nothing left
// to remove.
CompiledPass::~CompiledPass() {
  if (_methodSetup) _methodSetup->removeEventListener(events::ShadingMethodEvent::SHADER_INVALIDATED, _setupListener);
}

// Fall-off is compiled into the program, hence a new compilation on a change and none when the
// value stays the same.
bool CompiledPass::set_enableLightFallOff(bool value) {
  if (value != _enableLightFallOff) invalidateShaderProgram(true);
  _enableLightFallOff = value;
  return value;
}

// Takes effect only together with blending: initCompiler passes it on as true only when
// _enableBlending is set as well.
bool CompiledPass::set_preserveAlpha(bool value) {
  if (_preserveAlpha == value) return value;
  _preserveAlpha = value;
  invalidateShaderProgram(true);
  return value;
}

bool CompiledPass::set_animateUVs(bool value) {
  if (_animateUVs == value) return value;
  _animateUVs = value;
  invalidateShaderProgram(true);
  return value;
}

bool CompiledPass::set_animateUVs2(bool value) {
  if (_animateUVs2 == value) return value;
  _animateUVs2 = value;
  invalidateShaderProgram(true);
  return value;
}

// The normal map is held by the normal method and not by the pass. With no setup, as after
// dispose, both accessors raise a null reference error.
std::shared_ptr<textures::Texture2DBase> CompiledPass::get_normalMap() const {
  return rt::deref(rt::deref(_methodSetup)._normalMethod).get_normalMap();
}
std::shared_ptr<textures::Texture2DBase> CompiledPass::set_normalMap(const std::shared_ptr<textures::Texture2DBase>& value) {
  rt::deref(rt::deref(_methodSetup)._normalMethod).set_normalMap(value);
  return value;
}

// Defines a getter and a setter that forward to the method setup, which owns the slots; the pass
// keeps no copy of its own. Both raise a null reference error after dispose.
#define QN_SLOT(Type, name, Name)                                                               \
  std::shared_ptr<methods::Type> CompiledPass::get_##name() const {                            \
    return rt::deref(_methodSetup).get_##name();                                                \
  }                                                                                             \
  std::shared_ptr<methods::Type> CompiledPass::set_##name(const std::shared_ptr<methods::Type>& m) { \
    rt::deref(_methodSetup).set_##name(m);                                                      \
    return m;                                                                                   \
  }
QN_SLOT(BasicNormalMethod, normalMethod, NormalMethod)
QN_SLOT(BasicAmbientMethod, ambientMethod, AmbientMethod)
QN_SLOT(ShadowMapMethodBase, shadowMethod, ShadowMethod)
QN_SLOT(BasicDiffuseMethod, diffuseMethod, DiffuseMethod)
QN_SLOT(BasicSpecularMethod, specularMethod, SpecularMethod)
#undef QN_SLOT

bool CompiledPass::set_mipmap(bool value) {
  // An unchanged value returns early, which keeps the base class setter and whatever it triggers
  // from running.
  if (_mipmap == value) return value;
  MaterialPassBase::set_mipmap(value);
  return value;
}

CompiledPass::Anisotropy CompiledPass::set_anisotropy(Anisotropy value) {
  if (_anisotropy == value) return value;
  MaterialPassBase::set_anisotropy(value);
  return value;
}

// reset must come first, since it produces the shader code strings and register counts of the new
// program. When the pass turns out not to fit, there is no code to build a program from, and the
// base class is not called.
void CompiledPass::updateProgram(const Stage3DProxyPtr& stage3DProxy) {
  reset(rt::deref(stage3DProxy).get_profile());
  if (_unfit) return;
  MaterialPassBase::updateProgram(stage3DProxy);
}

// The animator's code goes between the two halves: after the lighting code, and before the code
// that follows lighting.
std::string CompiledPass::getFragmentCode(const std::string& fragmentAnimatorCode) {
  return _fragmentLightCode + fragmentAnimatorCode + _framentPostLightCode;
}

// Concrete passes must override this; the base version only raises an error.
CompiledPass::CompilerPtr CompiledPass::createCompiler(const std::string&) { errors::AbstractMethodError::raise(); }

// The order is fixed: compile, copy the results, size and fill the constants, and only then let
// the guard dispose of the compiler, which the copying still reads. After an unfit compilation the
// guard finds no compiler, as the failed attempt has already been cleaned up.
void CompiledPass::reset(const std::string& profile) {
  // The compiler is released even when the compilation fails, so that the
  // methods' compilation data go with it.
  struct CleanUp {
    CompiledPass& pass;
    ~CleanUp() {
      if (pass._compiler) pass.cleanUp();
    }
  } cleanUpGuard{*this};
  compileWithinRegisters(profile);
  if (_unfit) return;
  updateShaderProperties();
  initConstantData();
}

namespace {
// An overflow is recognised by its message alone, compared as text. If the wording changed where
// it is raised, the retries below would stop working and the error would go straight to the
// caller.
bool isRegisterOverflow(const std::exception& e) { return std::string_view(e.what()) == "Register overflow!"; }
}  // namespace

// A program that runs out of registers is compiled again with the shadow
// method in the form that takes the fewest constants where it has one, and
// then without the shadow method, which this compilation alone leaves out
// (one line in the log says so). Where even that cannot hold the lights,
// the pass draws nothing and one line says how many lights it takes: the
// rest of the view still draws. Each new compilation tries it all again.
void CompiledPass::compileWithinRegisters(const std::string& profile) {
  // Both flags start afresh, but the shadow record's spareConstants is not reset here, so a record
  // already marked is compiled in its sparing form at once.
  _shadowLeftOut = false;
  _unfit = false;
  // Each retry sets a flag that the loop does not clear, so it ends: with a shadow method that can
  // spare constants, the first overflow marks the record, the second leaves the method out, and
  // the third moves on to the lights.
  for (;;) {
    try {
      initCompiler(profile);
      break;
    } catch (const std::exception& e) {
      // Any other error, or one raised without a method setup, is not for the retries to handle
      // and goes on unchanged.
      if (!isRegisterOverflow(e) || !_methodSetup) throw;
      // The failed compiler is disposed of before anything else, so that the next attempt does not
      // start with registers left in the methods by this one.
      cleanUp();
      auto& s = *_methodSetup;
      if (s._shadowMethod && !_shadowLeftOut) {
        auto& vo = rt::deref(s._shadowMethodVO);
        if (!vo.spareConstants && s._shadowMethod->canSpareConstants())
          vo.spareConstants = true;
        else
          _shadowLeftOut = true;
        continue;
      }
      // At this point a shadow method, if there was one, has already been left out, so the number
      // found is for a program without it.
      const int lights = _numDirectionalLights + _numPointLights + _numLightProbes;
      const int fit = lights > 0 ? lightsThatFit(profile) : 0;
      // Set before the rethrow below, so the pass also stays off when the error reaches the
      // caller. That happens when there are no lights, or when no smaller number of them fits
      // either.
      _unfit = true;
      if (fit == 0) throw;  // not a matter of lights
      debug::Debug::warning(rt::Dynamic("This material takes at most " + std::to_string(fit) + " lights in one program with its methods, and it has " +
                                        std::to_string(lights) +
                                        ": it is left out of the view; use fewer lights, or a multi-pass material, which takes more"));
      return;
    }
  }
  // Reached only after a compilation that succeeded, so the warning appears once for it and not
  // for each attempt.
  if (_shadowLeftOut)
    debug::Debug::warning(rt::Dynamic(
        std::string("The shadow method does not fit one program with this material's lights and methods and is left out: ") +
        "use fewer lights or samples, or a multi-pass material"));
}

// The most lights the program holds, the directional ones kept longest,
// then the point lights, then the probes; the counts are as they were after.
int CompiledPass::lightsThatFit(const std::string& profile) {
  const int d = _numDirectionalLights, p = _numPointLights, r = _numLightProbes;
  int fit = 0;
  // Starts one below the total, which has just failed. With 2 directional lights, 4 point lights
  // and 3 probes, n = 7 tries 2, 4 and 1, and n = 5 tries 2, 3 and 0. With a single light there is
  // nothing to try and the result is 0.
  for (int n = d + p + r - 1; n > 0; --n) {
    _numDirectionalLights = std::min(d, n);
    _numPointLights = std::min(p, n - _numDirectionalLights);
    _numLightProbes = n - _numDirectionalLights - _numPointLights;
    try {
      initCompiler(profile);
      // A success is only a measurement: the compiler is dropped and none of its code is kept.
      cleanUp();
      fit = n;
      break;
    } catch (const std::exception& e) {
      cleanUp();
      // An error of another kind ends the search with 0. The loop is left by break, so the light
      // counts are still restored below.
      if (!isRegisterOverflow(e)) break;
    }
  }
  _numDirectionalLights = d;
  _numPointLights = p;
  _numLightProbes = r;
  return fit;
}

// Returns a reference, so the empty case needs a static null pointer to refer to. Constants,
// activation, render state and deactivation all ask here rather than the setup, because a method
// that was left out has no registers in the current program.
const std::shared_ptr<methods::ShadowMapMethodBase>& CompiledPass::shadowInProgram() const {
  static const std::shared_ptr<methods::ShadowMapMethodBase> none;
  return _shadowLeftOut || !_methodSetup ? none : _methodSetup->_shadowMethod;
}

void CompiledPass::initCompiler(const std::string& profile) {
  // Where this compilation leaves the shadow method out, the compiler sees
  // a setup without it; the setup has it back afterwards.
  struct Aside {
    // The destructor puts the method back however initCompiler ends, also when compile throws.
    // With a null slot it does nothing.
    std::shared_ptr<methods::ShadowMapMethodBase>* slot;
    std::shared_ptr<methods::ShadowMapMethodBase> kept;
    ~Aside() {
      if (slot) *slot = std::move(kept);
    }
  } aside{nullptr, nullptr};
  if (_shadowLeftOut && _methodSetup) {
    // The field is changed directly and not through set_shadowMethod, as this is a temporary
    // absence and not a change of the material.
    aside.slot = &_methodSetup->_shadowMethod;
    aside.kept = std::move(_methodSetup->_shadowMethod);
    _methodSetup->_shadowMethod = nullptr;
  }
  _compiler = createCompiler(profile);
  auto& c = rt::deref(_compiler);
  c.set_forceSeperateMVP(_forceSeparateMVP);
  c.set_numPointLights(_numPointLights);
  c.set_numDirectionalLights(_numDirectionalLights);
  c.set_numLightProbes(_numLightProbes);
  c.set_methodSetup(_methodSetup);
  c.set_diffuseLightSources(_diffuseLightSources);
  c.set_specularLightSources(_specularLightSources);
  c.setTextureSampling(_smooth, _repeat, _mipmap, _anisotropy);
  // The compiler is given the pass's own two arrays, the ones that initConstantData later resizes
  // and render uploads.
  c.setConstantDataBuffers(_vertexConstantData, _fragmentConstantData);
  c.set_animateUVs(_animateUVs);
  c.set_animateUVs2(_animateUVs2);
  // Both alpha settings count only while blending is on; otherwise the compiler is told false.
  c.set_alphaPremultiplied(_alphaPremultiplied && _enableBlending);
  c.set_preserveAlpha(_preserveAlpha && _enableBlending);
  c.set_enableLightFallOff(_enableLightFallOff);
  // Comes last, since everything set above is input to it. A register overflow is thrown from this
  // function and caught in compileWithinRegisters or lightsThatFit.
  c.compile();
}

// Copies everything that drawing needs, because the compiler is gone once reset returns.
void CompiledPass::updateShaderProperties() {
  auto& c = rt::deref(_compiler);
  _animatableAttributes = c.get_animatableAttributes();
  _animationTargetRegisters = c.get_animationTargetRegisters();
  _vertexCode = c.get_vertexCode();
  _fragmentLightCode = c.get_fragmentLightCode();
  _framentPostLightCode = c.get_fragmentPostLightCode();
  _shadedTarget = c.get_shadedTarget();
  _usingSpecularMethod = c.get_usingSpecularMethod();
  _highPrecisionFragment = c.get_highPrecisionFragment();
  _usesNormals = c.get_usesNormals();
  _needUVAnimation = c.get_needUVAnimation();
  _UVSource = c.get_UVSource();
  _UVTarget = c.get_UVTarget();
  updateRegisterIndices();
  updateUsedOffsets();
}

// A negative index means that the program does not use the item; initConstantData and render test
// for this before they write a constant or bind a buffer.
void CompiledPass::updateRegisterIndices() {
  auto& c = rt::deref(_compiler);
  _uvBufferIndex = c.get_uvBufferIndex();
  _uvTransformIndex = c.get_uvTransformIndex();
  _uvTransformIndex2 = c.get_uvTransformIndex2();
  _secondaryUVBufferIndex = c.get_secondaryUVBufferIndex();
  _normalBufferIndex = c.get_normalBufferIndex();
  _tangentBufferIndex = c.get_tangentBufferIndex();
  _lightFragmentConstantIndex = c.get_lightFragmentConstantIndex();
  _cameraPositionIndex = c.get_cameraPositionIndex();
  _commonsDataIndex = c.get_commonsDataIndex();
  _sceneMatrixIndex = c.get_sceneMatrixIndex();
  _sceneNormalMatrixIndex = c.get_sceneNormalMatrixIndex();
  _probeWeightsIndex = c.get_probeWeightsIndex();
  _lightProbeDiffuseIndices = c.get_lightProbeDiffuseIndices();
  _lightProbeSpecularIndices = c.get_lightProbeSpecularIndices();
}

// The constant counts are in registers of four numbers; initConstantData multiplies by 4 for array
// lengths, and render passes them on as they are.
void CompiledPass::updateUsedOffsets() {
  auto& c = rt::deref(_compiler);
  _numUsedVertexConstants = c.get_numUsedVertexConstants();
  _numUsedFragmentConstants = c.get_numUsedFragmentConstants();
  _numUsedStreams = c.get_numUsedStreams();
  _numUsedTextures = c.get_numUsedTextures();
  _numUsedVaryings = c.get_numUsedVaryings();
}

// Sizes come first, since all that follows writes into the arrays: 12 used registers make 48
// numbers. Resizing keeps old values in the part that remains, so a constant that must not carry
// over from the previous program has to be written again. The methods come last and fill their own
// registers.
void CompiledPass::initConstantData() {
  reSize((*_vertexConstantData), static_cast<std::size_t>(_numUsedVertexConstants) * 4);
  reSize((*_fragmentConstantData), static_cast<std::size_t>(_numUsedFragmentConstants) * 4);
  initCommonsData();
  if (_uvTransformIndex >= 0) initUVTransformData();
  if (_uvTransformIndex2 >= 0) initUVTransformData2();
  // Only the fourth component is set here, making the camera position a point with w = 1; x, y and
  // z are left alone.
  if (_cameraPositionIndex >= 0) at((*_vertexConstantData), _cameraPositionIndex + 3) = 1;
  updateMethodConstants();
}

// One register of common values: 0.5, 0, 1/255 and 1. Its index is not tested for being negative,
// so each program must have this register.
void CompiledPass::initCommonsData() {
  at((*_fragmentConstantData), _commonsDataIndex) = .5;
  at((*_fragmentConstantData), _commonsDataIndex + 1) = 0;
  at((*_fragmentConstantData), _commonsDataIndex + 2) = 1.0 / 255;
  at((*_fragmentConstantData), _commonsDataIndex + 3) = 1;
}

// Identity in two registers, (1, 0, 0, 0) and (0, 1, 0, 0). Elements 2 and 6 must be zeroed here,
// because render rewrites the other six and never touches these.
void CompiledPass::initUVTransformData() {
  const double id[] = {1, 0, 0, 0, 0, 1, 0, 0};
  for (int i = 0; i < 8; ++i) at((*_vertexConstantData), _uvTransformIndex + i) = id[i];
}

void CompiledPass::initUVTransformData2() {
  const double id[] = {1, 0, 0, 0, 0, 1, 0, 0};
  for (int i = 0; i < 8; ++i) at((*_vertexConstantData), _uvTransformIndex2 + i) = id[i];
}

// Disposes of the compiler and forgets it; a second call finds none and does nothing.
void CompiledPass::cleanUp() {
  if (_compiler) _compiler->dispose();
  _compiler = nullptr;
}

// Runs after compilation, when the records hold the indices of their registers. The specular and
// shadow methods are skipped when the program does not contain them, as their indices would not
// belong to it.
void CompiledPass::updateMethodConstants() {
  auto& s = rt::deref(_methodSetup);
  if (s._normalMethod) s._normalMethod->initConstants(*s._normalMethodVO);
  if (s._diffuseMethod) s._diffuseMethod->initConstants(*s._diffuseMethodVO);
  if (s._ambientMethod) s._ambientMethod->initConstants(*s._ambientMethodVO);
  if (_usingSpecularMethod && s._specularMethod) s._specularMethod->initConstants(*s._specularMethodVO);
  if (const auto& shadow = shadowInProgram()) shadow->initConstants(*s._shadowMethodVO);
}

// Rebuilds the list of extra passes and compares it with the old one by pointer and order. If it
// differs, or there was none, only _passesDirty is set and the base class call is skipped; if it
// is the same, the base class invalidates the program. Either way a pass that did not fit gets
// another chance.
void CompiledPass::invalidateShaderProgram(bool updateMaterial) {
  _unfit = false;  // the next compilation tries again
  auto old = std::move(_passes);
  _passes = std::make_unique<std::vector<MaterialPassBasePtr>>();
  if (_methodSetup) addPassesFromMethods();
  if (!old || *old != *_passes) {
    _passesDirty = true;
    return;
  }
  MaterialPassBase::invalidateShaderProgram(updateMaterial);
}

// The order here is the order of the list, and invalidateShaderProgram counts a different order as
// a change. The shadow method's passes are added even where the last compilation left that method
// out, as the setup still holds it.
void CompiledPass::addPassesFromMethods() {
  auto& s = rt::deref(_methodSetup);  // none after dispose
  if (s._normalMethod && s._normalMethod->get_hasOutput()) addPasses(s._normalMethod->get_passes());
  if (s._ambientMethod) addPasses(s._ambientMethod->get_passes());
  if (s._shadowMethod) addPasses(s._shadowMethod->get_passes());
  if (s._diffuseMethod) addPasses(s._diffuseMethod->get_passes());
  if (s._specularMethod) addPasses(s._specularMethod->get_passes());
}

void CompiledPass::addPasses(const std::vector<MaterialPassBasePtr>& passes) {
  // A list handed in by name may hold what is no pass: refused before any is taken.
  for (const auto& p : passes) rt::deref(p);
  // Each pass is given this pass's material and its current light picker before it joins the list.
  auto& list = rt::deref(_passes);
  for (const auto& p : passes) {
    p->set_material(_material);
    p->set_lightPicker(_lightPicker);
    list.push_back(p);
  }
}

void CompiledPass::onShaderInvalidated(nme::events::Event&) { invalidateShaderProgram(true); }

// The listener goes first, so that nothing the setup announces while it is disposed of can
// invalidate this pass. Clearing the pointer then makes the destructor skip its own removal.
void CompiledPass::dispose() {
  MaterialPassBase::dispose();
  if (_methodSetup) {
    _methodSetup->removeEventListener(events::ShadingMethodEvent::SHADER_INVALIDATED, _setupListener);
    _methodSetup->dispose();
  }
  _methodSetup = nullptr;
}

// True when there is a point or directional light and either the diffuse or the specular side
// takes its light from lights. Probes do not count here; usesProbes tests them in the same way.
bool CompiledPass::usesLights() const {
  return (_numPointLights > 0 || _numDirectionalLights > 0) &&
         ((_diffuseLightSources | _specularLightSources) & LightSources::LIGHTS) != 0;
}

bool CompiledPass::usesProbes() const {
  return _numLightProbes > 0 && ((_diffuseLightSources | _specularLightSources) & LightSources::PROBES) != 0;
}

// _unfit is tested twice because the base class call may compile the program and set it. After
// that the methods follow the program: normal, shadow and specular only if it contains them,
// ambient and diffuse without a test, so those two must be present.
void CompiledPass::activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  if (_unfit) return;
  MaterialPassBase::activate(stage3DProxy, camera);
  if (_unfit) return;  // found so by the compilation just made
  auto& s = rt::deref(_methodSetup);
  if (_usesNormals) rt::deref(s._normalMethod).activate(*s._normalMethodVO, stage3DProxy);
  rt::deref(s._ambientMethod).activate(*s._ambientMethodVO, stage3DProxy);
  if (const auto& shadow = shadowInProgram()) shadow->activate(*s._shadowMethodVO, stage3DProxy);
  rt::deref(s._diffuseMethod).activate(*s._diffuseMethodVO, stage3DProxy);
  if (_usingSpecularMethod) rt::deref(s._specularMethod).activate(*s._specularMethodVO, stage3DProxy);
}

void CompiledPass::deactivate(const Stage3DProxyPtr& stage3DProxy) {
  if (_unfit) return;
  MaterialPassBase::deactivate(stage3DProxy);
  auto& s = rt::deref(_methodSetup);
  if (_usesNormals) rt::deref(s._normalMethod).deactivate(*s._normalMethodVO, stage3DProxy);
  rt::deref(s._ambientMethod).deactivate(*s._ambientMethodVO, stage3DProxy);
  if (const auto& shadow = shadowInProgram()) shadow->deactivate(*s._shadowMethodVO, stage3DProxy);
  rt::deref(s._diffuseMethod).deactivate(*s._diffuseMethodVO, stage3DProxy);
  if (_usingSpecularMethod) rt::deref(s._specularMethod).deactivate(*s._specularMethodVO, stage3DProxy);
}

// Prepares one renderable and draws it: buffers, constants and the methods' render states first,
// then the upload and the draw call. The upload has to come after the last setRenderState, since
// methods may write into the shared arrays there, as the subsurface method does with its
// projection matrix.
void CompiledPass::render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                          const Camera3DPtr& camera, const nme::geom::Matrix3DPtr& viewProjection) {
  if (_unfit) return;
  auto& r = rt::deref(renderable);
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  if (_uvBufferIndex >= 0) r.activateUVBuffer(_uvBufferIndex, stage3DProxy);
  if (_secondaryUVBufferIndex >= 0) r.activateSecondaryUVBuffer(_secondaryUVBufferIndex, stage3DProxy);
  if (_normalBufferIndex >= 0) r.activateVertexNormalBuffer(_normalBufferIndex, stage3DProxy);
  if (_tangentBufferIndex >= 0) r.activateVertexTangentBuffer(_tangentBufferIndex, stage3DProxy);
  // Writes two registers: a, b and tx at elements 0, 1 and 3, then c, d and ty at 4, 5 and 7. A
  // renderable without a transform gets the identity explicitly, or it would inherit that of the
  // one drawn before it.
  auto writeUV = [&](const nme::geom::MatrixPtr& m, int i) {
    if (m) {
      at((*_vertexConstantData), i) = m->a;
      at((*_vertexConstantData), i + 1) = m->b;
      at((*_vertexConstantData), i + 3) = m->tx;
      at((*_vertexConstantData), i + 4) = m->c;
      at((*_vertexConstantData), i + 5) = m->d;
      at((*_vertexConstantData), i + 7) = m->ty;
    } else {
      at((*_vertexConstantData), i) = 1;
      at((*_vertexConstantData), i + 1) = 0;
      at((*_vertexConstantData), i + 3) = 0;
      at((*_vertexConstantData), i + 4) = 0;
      at((*_vertexConstantData), i + 5) = 1;
      at((*_vertexConstantData), i + 7) = 0;
    }
  };
  if (_animateUVs) writeUV(r.get_uvTransform(), _uvTransformIndex);
  if (_animateUVs2) writeUV(r.get_uvTransform2(), _uvTransformIndex2);
  // Cleared for each renderable, so that without lights the ambient method receives black and not
  // the values of an earlier draw.
  _ambientLightR = _ambientLightG = _ambientLightB = 0;
  if (usesLights()) updateLightConstants();
  if (usesProbes()) updateProbes(stage3DProxy);
  const auto& sceneTransform = r.getRenderSceneTransform(camera);
  // A program with its own scene matrix gets that matrix and the view projection separately;
  // otherwise one product takes vertices from object to clip space. Either way the first four
  // vertex registers hold the matrix that ends in clip space.
  if (_sceneMatrixIndex >= 0) {
    copyRaw(*sceneTransform, (*_vertexConstantData), _sceneMatrixIndex, true);
    copyRaw(*viewProjection, (*_vertexConstantData), 0, true);
  } else {
    copyProductTransposed(viewProjection->raw(), sceneTransform->raw(), (*_vertexConstantData), 0);
  }
  // Normals are transformed by the transpose of the inverse. The other matrices are transposed to
  // put rows into registers; here the two transpositions cancel out, so the inverse is copied as
  // it is. A scale of 2 along x therefore scales a normal's x by 0.5.
  if (_sceneNormalMatrixIndex >= 0)
    copyRaw(*r.get_inverseSceneTransform(), (*_vertexConstantData), _sceneNormalMatrixIndex, false);
  auto& s = rt::deref(_methodSetup);
  if (_usesNormals) rt::deref(s._normalMethod).setRenderState(*s._normalMethodVO, renderable, stage3DProxy, camera);
  auto& ambient = rt::deref(s._ambientMethod);
  // The ambient sum is handed over before the ambient method's setRenderState, which would
  // otherwise work with the previous renderable's light.
  ambient._lightAmbientR = _ambientLightR;
  ambient._lightAmbientG = _ambientLightG;
  ambient._lightAmbientB = _ambientLightB;
  ambient.setRenderState(*s._ambientMethodVO, renderable, stage3DProxy, camera);
  if (const auto& shadow = shadowInProgram()) shadow->setRenderState(*s._shadowMethodVO, renderable, stage3DProxy, camera);
  rt::deref(s._diffuseMethod).setRenderState(*s._diffuseMethodVO, renderable, stage3DProxy, camera);
  if (_usingSpecularMethod) rt::deref(s._specularMethod).setRenderState(*s._specularMethodVO, renderable, stage3DProxy, camera);
  // The colour transform and the list of further methods are optional, so each is tested before
  // use.
  if (s._colorTransformMethod)
    s._colorTransformMethod->setRenderState(*s._colorTransformMethodVO, renderable, stage3DProxy, camera);
  if (s._methods) for (const auto& set : *s._methods) set->method->setRenderState(*set->data, renderable, stage3DProxy, camera);
  using nme::display3D::Context3DProgramType;
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, 0, (*_vertexConstantData), _numUsedVertexConstants);
  context.setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, (*_fragmentConstantData),
                                        _numUsedFragmentConstants);
  // Positions go to stream 0, the va0 of the vertex code.
  r.activateVertexBuffer(0, stage3DProxy);
  stage3DProxy->drawTriangles(r.getIndexBuffer(stage3DProxy), 0, r.get_numTriangles());
}

QN_REGISTER_CLASS(CompiledPass, "q3d.materials.passes.CompiledPass", MaterialPassBase) {
  c.field("_passesDirty", &CompiledPass::_passesDirty);
  
  
  c.prop("enableLightFallOff", &CompiledPass::get_enableLightFallOff, &CompiledPass::set_enableLightFallOff);
  c.prop("forceSeparateMVP", &CompiledPass::get_forceSeparateMVP, &CompiledPass::set_forceSeparateMVP);
  // The three light counts are bound with a getter only, so bound code can read them but not set
  // them.
  c.prop("numPointLights", &CompiledPass::get_numPointLights);
  c.prop("numDirectionalLights", &CompiledPass::get_numDirectionalLights);
  c.prop("numLightProbes", &CompiledPass::get_numLightProbes);
  c.prop("preserveAlpha", &CompiledPass::get_preserveAlpha, &CompiledPass::set_preserveAlpha);
  c.prop("animateUVs", &CompiledPass::get_animateUVs, &CompiledPass::set_animateUVs);
  c.prop("animateUVs2", &CompiledPass::get_animateUVs2, &CompiledPass::set_animateUVs2);
  c.prop("normalMap", &CompiledPass::get_normalMap, &CompiledPass::set_normalMap);
  c.prop("specularLightSources", &CompiledPass::get_specularLightSources, &CompiledPass::set_specularLightSources);
  c.prop("diffuseLightSources", &CompiledPass::get_diffuseLightSources, &CompiledPass::set_diffuseLightSources);
  c.method("updateProgram", &CompiledPass::updateProgram);
  c.method("addPasses", &CompiledPass::addPasses);
  c.method("cleanUp", &CompiledPass::cleanUp);
  c.method("getFragmentCode", &CompiledPass::getFragmentCode);
  c.method("getVertexCode", &CompiledPass::getVertexCode);
  c.method("addPassesFromMethods", &CompiledPass::addPassesFromMethods);
  c.method("createCompiler", &CompiledPass::createCompiler);
  c.method("updateMethodConstants", &CompiledPass::updateMethodConstants);
  c.method("activate", &CompiledPass::activate);
  c.method("updateLightConstants", &CompiledPass::updateLightConstants);
  c.method("updateProbes", &CompiledPass::updateProbes);
  c.method("updateRegisterIndices", &CompiledPass::updateRegisterIndices);
  c.method("updateShaderProperties", &CompiledPass::updateShaderProperties);
  c.method("deactivate", &CompiledPass::deactivate);
  c.method("usesLights", &CompiledPass::usesLights);
  c.method("usesProbes", &CompiledPass::usesProbes);
  rt::bindMethod(c, "onShaderInvalidated", &CompiledPass::onShaderInvalidated);
}

}  // namespace q3d::materials::passes
