/*
 * Builds the vertex and fragment program texts of one pass by appending AGAL lines while it takes
 * registers from the cache. compile first counts what the shading methods need, then writes the
 * position, UV, lighting and effect code in that order, as each step reads registers that earlier
 * ones left in the shared register data. Temporaries that several methods read get one usage per
 * counted dependency, and a usage is given back after a method's code is written, so that the
 * register can be reused. Constant positions are kept as offsets in single numbers, four to a
 * register, with -1 for a part that was not compiled.
 */
#include "q3d/materials/compilation/ShaderCompiler.h"

#include <cmath>

#include "nme/display3D/Enums.h"
#include "q3d/materials/LightSources.h"
#include "q3d/materials/methods/MethodVO.h"
#include "q3d/materials/methods/ShadingMethodBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::compilation {

using methods::MethodVO;
using methods::ShadingMethodBase;

ShaderCompiler::ShaderCompiler(std::string profile)
    : _sharedRegisters(std::make_shared<ShaderRegisterData>()),
      _dependencyCounter(std::make_shared<MethodDependencyCounter>()),
      _profile(std::move(profile)) {
  initRegisterCache(_profile);
}

// Replaces the cache and with it all usage counts, so call it before compile and not between its
// steps.
void ShaderCompiler::initRegisterCache(const std::string& profile) {
  _registerCache = std::make_shared<ShaderRegisterCache>(profile);
  // va0 is the vertex position and never handed out.
  _registerCache->set_vertexAttributesOffset(1);
  _registerCache->reset();
}

// These flags reach the methods only through setupMethod, which copies them into each MethodVO, so
// set them before compile.
void ShaderCompiler::setTextureSampling(bool smooth, bool repeat, bool mipmap, std::optional<textures::Anisotropy> anisotropy) {
  _smooth = smooth;
  _repeat = repeat;
  _mipmap = mipmap;
  _anisotropy = anisotropy;
}

// The same buffers are given to the MethodVO of each method in setupMethod, so the methods of a
// pass share one vertex and one fragment list.
void ShaderCompiler::setConstantDataBuffers(const methods::ConstantData& vertexConstantData,
                                            const methods::ConstantData& fragmentConstantData) {
  _vertexConstantData = vertexConstantData;
  _fragmentConstantData = fragmentConstantData;
}

std::string ShaderCompiler::get_shadedTarget() const { return registerText(shared().shadedTarget); }

// The order of the steps matters: the dependency counts decide which later steps run, and
// registers with fixed names must be taken before others of their kind. The cache is not reset
// here.
void ShaderCompiler::compile() {
  initRegisterIndices();
  initLightData();
  _animatableAttributes = {"va0"};
  // The local position must be the first vertex temporary requested, since its register is named
  // literally here and read under that name by compileProjectionCode.
  _animationTargetRegisters = {"vt0"};
  _vertexCode.clear();
  _fragmentCode.clear();
  auto& regs = shared();
  regs.localPosition = cache().getFreeVertexVectorTemp();
  // Compile never gives this usage back, so the local position keeps its register to the end of
  // the vertex program.
  cache().addVertexTempUsages(regs.localPosition, 1);
  createCommons();
  calculateDependencies();
  // The methods need the shared register data before they are asked for any code.
  updateMethodRegisters();
  // Taken before any other vertex constant, because compileProjectionCode writes vc0 literally and
  // m44 reads it and the three registers after it.
  for (int i = 0; i < 4; ++i) cache().getFreeVertexConstant();  // vc0..vc3: the view-projection matrix
  createNormalRegisters();
  if (_dependencyCounter->get_globalPosDependencies() > 0 || _forceSeperateMVP) compileGlobalPositionCode();
  compileProjectionCode();
  compileMethodsCode();
  compileFragmentOutput();
  // By now _fragmentCode holds only what was written after the lighting, as compileMethodsCode
  // moved the earlier part to _fragmentLightCode. The full fragment program is the light text
  // followed by this one.
  _fragmentPostLightCode = _fragmentCode;
}

void ShaderCompiler::createCommons() {
  shared().commons = cache().getFreeFragmentConstant();
  // Converts a register number into an offset in the constant data: register 2 starts at number 8.
  _commonsDataIndex = shared().commons->get_index() * 4;
}

void ShaderCompiler::compileGlobalPositionCode() {
  auto& regs = shared();
  auto gpv = cache().getFreeVertexVectorTemp();
  regs.globalPositionVertex = gpv;
  // One usage per counted dependency; compileMethods gives one back for each listed method that
  // needs the global position.
  cache().addVertexTempUsages(gpv, _dependencyCounter->get_globalPosDependencies());
  auto m = cache().getFreeVertexConstant();
  // m44 reads four registers in a row, so the three after m are reserved as well. If m is vc4, the
  // matrix takes vc4 to vc7 and _sceneMatrixIndex is 16.
  for (int i = 0; i < 3; ++i) cache().getFreeVertexConstant();
  _sceneMatrixIndex = m->get_index() * 4;
  _vertexCode += "m44 " + gpv + ", " + regs.localPosition + ", " + m + "\n";
  // A varying is spent only if the fragment program reads the position; vertex code uses the
  // temporary directly.
  if (_dependencyCounter->get_usesGlobalPosFragment()) {
    auto v = cache().getFreeVarying();
    regs.globalPositionVarying = v;
    _vertexCode += "mov " + v + ", " + gpv + "\n";
  }
}

void ShaderCompiler::compileProjectionCode() {
  auto& regs = shared();
  // Called by name before compile set the animation's target registers.
  if (_animationTargetRegisters.empty()) throw rt::Error("No animation target registers to project");
  // The choice of position fixes what the matrix at vc0 must hold. From the global position it has
  // only to apply the view-projection, while from the animated local position it must include the
  // scene transform too.
  std::string pos = _dependencyCounter->get_globalPosDependencies() > 0 || _forceSeperateMVP
                        ? registerText(regs.globalPositionVertex)
                        : _animationTargetRegisters[0];
  std::string code;
  // The projected position goes through a temporary because the vertex output op cannot be read
  // back, and the varying needs the same value.
  if (_dependencyCounter->get_projectionDependencies() > 0) {
    auto p = cache().getFreeVarying();
    regs.projectionFragment = p;
    // A free temporary for the projected position: a fixed one could hold
    // a value that later code still reads.
    auto t = cache().getFreeVertexVectorTemp();
    code = "m44 " + t + ", " + pos + ", vc0\t\t\n" + "mov " + p + ", " + t + "\n" + "mov op, " + t + "\n";
  } else {
    code = "m44 op, " + pos + ", vc0\t\t\n";
  }
  _vertexCode += code;
}

void ShaderCompiler::compileMethodsCode() {
  const auto& counter = *_dependencyCounter;
  if (counter.get_uvDependencies() > 0) compileUVCode();
  // Animated secondary UVs are compiled even when no method has asked for them, which then takes
  // an attribute, a varying and two constants.
  if (counter.get_secondaryUVDependencies() > 0 || _animateUVs2) compileSecondaryUVCode();
  if (counter.get_normalDependencies() > 0) compileNormalCode();
  if (counter.get_viewDirDependencies() > 0) compileViewDirCode();
  // Runs after the UV, normal and view direction code, whose registers the lighting may read.
  compileLightingCode();
  // Splits the fragment text at the end of the lighting. The clear is needed so that the lighting
  // lines do not appear in the post-light text as well.
  _fragmentLightCode = _fragmentCode;
  _fragmentCode.clear();
  compileMethods();
}

void ShaderCompiler::compileUVCode() {
  auto a = cache().getFreeVertexAttribute();
  _uvBufferIndex = a->get_index();
  auto v = cache().getFreeVarying();
  shared().uvVarying = v;
  if (_animateUVs) {
    auto t1 = cache().getFreeVertexConstant();
    auto t2 = cache().getFreeVertexConstant();
    // Only the first register is recorded, so the two rows of the transform are expected side by
    // side. With t1 at vc8 the index is 32 and the second row starts at 36.
    _uvTransformIndex = t1->get_index() * 4;
    // Each dp4 gives one transformed coordinate, and z and w pass through unchanged so that the
    // whole varying is written.
    _vertexCode += "dp4 " + v + ".x, " + a + ", " + t1 + "\n" + "dp4 " + v + ".y, " + a + ", " + t2 + "\n" + "mov " + v + ".zw, " +
                   a + ".zw \n";
  } else {
    // No vertex code is written for the UVs in this case. The caller must see needUVAnimation and
    // add the code that fills UVTarget from UVSource, or the varying stays unwritten.
    _uvTransformIndex = -1;
    _needUVAnimation = true;
    _UVTarget = registerText(v);
    _UVSource = registerText(a);
  }
}

void ShaderCompiler::compileSecondaryUVCode() {
  auto a = cache().getFreeVertexAttribute();
  _secondaryUVBufferIndex = a->get_index();
  auto v = cache().getFreeVarying();
  shared().secondaryUVVarying = v;
  if (_animateUVs2) {
    auto t1 = cache().getFreeVertexConstant();
    auto t2 = cache().getFreeVertexConstant();
    _uvTransformIndex2 = t1->get_index() * 4;
    _vertexCode += "dp4 " + v + ".x, " + a + ", " + t1 + "\n";
    _vertexCode += "dp4 " + v + ".y, " + a + ", " + t2 + "\n";
    _vertexCode += "mov " + v + ".zw, " + a + ".zw" + "\n";
  } else {
    _uvTransformIndex2 = -1;
    // Unlike the first UV set, the plain copy is written here and nothing is left to the caller.
    _vertexCode += "mov " + v + ", " + a + "\n";
  }
}

void ShaderCompiler::compileFragmentOutput() {
  const auto& target = shared().shadedTarget;
  _fragmentCode += "mov " + cache().get_fragmentOutputRegister() + ", " + target + "\n";
  // Gives back the usage that compileLitSurfaceCode added, as nothing reads the shaded target
  // after the output.
  cache().removeFragmentTempUsage(target);
}

// The four empty hooks let the base class run all the steps of compile; without a subclass the
// lighting steps add no code and take no registers.
void ShaderCompiler::createNormalRegisters() {}
void ShaderCompiler::compileLightingCode() {}
void ShaderCompiler::compileViewDirCode() {}
void ShaderCompiler::compileNormalCode() {}

// Clears the indices before any step sets them, so a part that is skipped reports -1 and not the
// value of an earlier run.
void ShaderCompiler::initRegisterIndices() {
  _commonsDataIndex = -1;
  _cameraPositionIndex = _uvBufferIndex = _uvTransformIndex = _uvTransformIndex2 = _secondaryUVBufferIndex = -1;
  _normalBufferIndex = _tangentBufferIndex = _lightFragmentConstantIndex = _sceneMatrixIndex = -1;
  _sceneNormalMatrixIndex = _probeWeightsIndex = -1;
}

// Must run before calculateDependencies, which reads the results. The light total comes first
// because usesLightsForSpecular reads it.
void ShaderCompiler::initLightData() {
  _numLights = _numPointLights + _numDirectionalLights;
  // One constant register carries the weights of four probes, so 5 probes need 2 registers and 0
  // probes need none.
  _numProbeRegisters = static_cast<int>(std::ceil(_numLightProbes * 0.25));
  // The specular sources count only if there is a specular method to use them.
  _combinedLightSources = setup()._specularMethod ? (_specularLightSources | _diffuseLightSources) : _diffuseLightSources;
  // A specular method that no light or probe feeds is left out, so it is neither counted nor asked
  // for code.
  _usingSpecularMethod = setup()._specularMethod && (usesLightsForSpecular() || usesProbesForSpecular());
}

bool ShaderCompiler::usesLightsForSpecular() const { return _numLights > 0 && (_specularLightSources & LightSources::LIGHTS) != 0; }
bool ShaderCompiler::usesLightsForDiffuse() const { return _numLights > 0 && (_diffuseLightSources & LightSources::LIGHTS) != 0; }
bool ShaderCompiler::usesProbesForSpecular() const {
  return _numLightProbes > 0 && (_specularLightSources & LightSources::PROBES) != 0;
}
bool ShaderCompiler::usesProbesForDiffuse() const { return _numLightProbes > 0 && (_diffuseLightSources & LightSources::PROBES) != 0; }
// Looks at both source masks whether or not there is a specular method, so compileLightProbeCode
// checks each kind again and may write nothing.
bool ShaderCompiler::usesProbes() const {
  return _numLightProbes > 0 && ((_specularLightSources | _diffuseLightSources) & LightSources::PROBES) != 0;
}
bool ShaderCompiler::usesLights() const { return _numLights > 0 && (_combinedLightSources & LightSources::LIGHTS) != 0; }

// Needs the counts of the other methods, so the answer is meaningful only once those have been
// included.
bool ShaderCompiler::get_usesNormals() const {
  return _dependencyCounter->get_normalDependencies() > 0 && rt::deref(setup()._normalMethod).get_hasOutput();
}

bool ShaderCompiler::lightFallOff() const {
  return _enableLightFallOff && _profile != nme::display3D::Context3DProfile::BASELINE_CONSTRAINED;
}

// Resets the method and its MethodVO, fills in the inputs of the pass, and calls initVO last so
// that the method can base its needs on them.
void ShaderCompiler::setupMethod(ShadingMethodBase& method, MethodVO& vo) {
  method.reset();
  vo.reset();
  vo.vertexData = _vertexConstantData;
  vo.fragmentData = _fragmentConstantData;
  vo.useSmoothTextures = _smooth;
  vo.repeatTextures = _repeat;
  vo.useMipmapping = _mipmap;
  vo.anisotropy = _anisotropy;
  vo.useLightFallOff = lightFallOff();
  // Probes count as lights here: 2 lights and 3 probes give 5.
  vo.numLights = _numLights + _numLightProbes;
  vo.shareInAlpha = _shareInAlpha;
  method.initVO(vo);
}

void ShaderCompiler::setupAndCountMethodDependencies(ShadingMethodBase& method, MethodVO& vo) {
  setupMethod(method, vo);
  _dependencyCounter->includeMethodVO(vo);
  // Collects over the methods: one that needs high precision is enough, and later ones cannot take
  // it back.
  _highPrecisionFragment = _highPrecisionFragment || vo.needsHighPrecision;
}

// Counts the needs of all methods that will write code. The reset comes first because the counter
// and the precision flag only gather, and would otherwise keep the needs of an earlier run.
void ShaderCompiler::calculateDependencies() {
  auto& s = setup();
  _dependencyCounter->reset();
  _highPrecisionFragment = false;
  const auto& list = s.methods();
  setupAndCountMethodDependencies(rt::deref(s._diffuseMethod), rt::deref(s._diffuseMethodVO));
  if (s._shadowMethod) setupAndCountMethodDependencies(*s._shadowMethod, rt::deref(s._shadowMethodVO));
  setupAndCountMethodDependencies(rt::deref(s._ambientMethod), rt::deref(s._ambientMethodVO));
  if (_usingSpecularMethod) setupAndCountMethodDependencies(*s._specularMethod, rt::deref(s._specularMethodVO));
  if (s._colorTransformMethod) setupAndCountMethodDependencies(*s._colorTransformMethod, rt::deref(s._colorTransformMethodVO));
  for (const auto& set : list) {
    const auto& entry = rt::deref(set);
    setupAndCountMethodDependencies(rt::deref(entry.method), rt::deref(entry.data));
  }
  // Comes after the other methods because get_usesNormals asks whether any of them needs a normal.
  // If none does, the normal method is not set up at all.
  if (get_usesNormals()) setupAndCountMethodDependencies(*s._normalMethod, rt::deref(s._normalMethodVO));
  _dependencyCounter->setPositionedLights(_numPointLights, _combinedLightSources);
}

void ShaderCompiler::updateMethodRegisters() {
  auto& s = setup();
  rt::deref(s._normalMethod).set_sharedRegisters(_sharedRegisters);
  rt::deref(s._diffuseMethod).set_sharedRegisters(_sharedRegisters);
  if (s._shadowMethod) s._shadowMethod->set_sharedRegisters(_sharedRegisters);
  rt::deref(s._ambientMethod).set_sharedRegisters(_sharedRegisters);
  // Goes by the presence of the method and not by _usingSpecularMethod, so a specular method left
  // out of the code still gets the registers.
  if (s._specularMethod) s._specularMethod->set_sharedRegisters(_sharedRegisters);
  if (s._colorTransformMethod) s._colorTransformMethod->set_sharedRegisters(_sharedRegisters);
  for (const auto& set : s.methods()) rt::deref(rt::deref(set).method).set_sharedRegisters(_sharedRegisters);
}

// Chains the effect methods in list order, each reading and writing the shaded target, so their
// order changes the picture. The colour transform comes last.
void ShaderCompiler::compileMethods() {
  auto& s = setup();
  auto& regs = shared();
  const auto& list = s.methods();
  const std::size_t n = list.size();
  ShaderRegisterElementPtr alpha;
  if (_preserveAlpha) {
    alpha = cache().getFreeFragmentSingleTemp();
    // The usage protects the saved alpha from being overwritten by temporaries that the methods
    // request for themselves.
    cache().addFragmentTempUsages(alpha, 1);
    _fragmentCode += "mov " + alpha + ", " + regs.shadedTarget + ".w\n";
  }
  for (std::size_t i = 0; i < n; ++i) {
    auto& method = rt::deref(rt::deref(list[i]).method);
    auto& vo = rt::deref(list[i]->data);
    _vertexCode += method.getVertexCode(vo, cache());
    // The vertex temporary can go as soon as the method's vertex code is written, while the normal
    // and view temporaries must last until its fragment code is.
    if (vo.needsGlobalVertexPos || vo.needsGlobalFragmentPos) cache().removeVertexTempUsage(regs.globalPositionVertex);
    _fragmentCode += method.getFragmentCode(vo, cache(), regs.shadedTarget);
    if (vo.needsNormals) cache().removeFragmentTempUsage(regs.normalFragment);
    if (vo.needsView) cache().removeFragmentTempUsage(regs.viewDirFragment);
  }
  // Restores the alpha before the colour transform, which therefore sees the original alpha and
  // may still change it.
  if (_preserveAlpha) {
    _fragmentCode += "mov " + regs.shadedTarget + ".w, " + alpha + "\n";
    cache().removeFragmentTempUsage(alpha);
  }
  if (const auto& t = s._colorTransformMethod) {
    auto& vo = rt::deref(s._colorTransformMethodVO);
    _vertexCode += t->getVertexCode(vo, cache());
    _fragmentCode += t->getFragmentCode(vo, cache(), regs.shadedTarget);
  }
}

// Requires the shared registers and light data that compile prepares. The result refers to the
// slot in the shared register data, so it is valid only until dispose lets that data go.
const ShaderRegisterElementPtr& ShaderCompiler::compileLitSurfaceCode() {
  auto& regs = shared();
  auto& s = setup();
  auto& dm = rt::deref(s._diffuseMethod);
  auto& dvo = rt::deref(s._diffuseMethodVO);
  auto& am = rt::deref(s._ambientMethod);
  auto& avo = rt::deref(s._ambientMethodVO);
  // Taken and marked before any method writes code, so that no method gets the same register as a
  // temporary.
  regs.shadedTarget = cache().getFreeFragmentVectorTemp();
  cache().addFragmentTempUsages(regs.shadedTarget, 1);
  const auto& target = regs.shadedTarget;

  _vertexCode += dm.getVertexCode(dvo, cache());
  // The pre-lighting code must come before the per-light and per-probe code, which builds on what
  // it sets up. The same holds for the specular method below.
  _fragmentCode += dm.getFragmentPreLightingCode(dvo, cache());
  if (_usingSpecularMethod) {
    _vertexCode += s._specularMethod->getVertexCode(*s._specularMethodVO, cache());
    _fragmentCode += s._specularMethod->getFragmentPreLightingCode(*s._specularMethodVO, cache());
  }
  if (usesLights()) {
    // The light registers must exist before either kind of light writes code that reads them.
    initLightRegisters();
    compileDirectionalLightCode();
    compilePointLightCode();
  }
  if (usesProbes()) compileLightProbeCode();

  _vertexCode += am.getVertexCode(avo, cache());
  _fragmentCode += am.getFragmentCode(avo, cache(), target);
  // Only the ambient method's usages are given back here. The diffuse and specular methods keep
  // theirs until compilePostLightingCode, as their last code is still to come.
  if (avo.needsNormals) cache().removeFragmentTempUsage(regs.normalFragment);
  if (avo.needsView) cache().removeFragmentTempUsage(regs.viewDirFragment);
  return target;
}

void ShaderCompiler::compilePostLightingCode(const ShaderRegisterElementPtr& target, const ShaderRegisterElementPtr& shadow) {
  auto& regs = shared();
  auto& s = setup();
  auto& dvo = rt::deref(s._diffuseMethodVO);
  _fragmentCode += rt::deref(s._diffuseMethod).getFragmentPostLightingCode(dvo, cache(), target);
  // Divides the colour by alpha, so colour 0.25 at alpha 0.5 becomes 0.5. The z of the commons
  // register is added to alpha before the division and taken off after it, which keeps a zero
  // alpha from dividing by zero as long as that constant is above zero. The final sat limits the
  // colour to 0..1, where 0.6 at alpha 0.5 would give 1.2.
  if (_alphaPremultiplied) {
    const auto& c = regs.commons;
    _fragmentCode += "add " + target + ".w, " + target + ".w, " + c + ".z\n" + "div " + target + ".xyz, " + target + ", " + target +
                     ".w\n" + "sub " + target + ".w, " + target + ".w, " + c + ".z\n" + "sat " + target + ".xyz, " + target + "\n";
  }
  if (dvo.needsNormals) cache().removeFragmentTempUsage(regs.normalFragment);
  if (dvo.needsView) cache().removeFragmentTempUsage(regs.viewDirFragment);

  // Runs after the division, so the specular light is not divided by alpha along with the diffuse
  // colour.
  if (_usingSpecularMethod) {
    auto& sm = *s._specularMethod;
    auto& svo = rt::deref(s._specularMethodVO);
    // Must be set before the next call, whose code may scale by it.
    sm.set_shadowRegister(shadow);
    _fragmentCode += sm.getFragmentPostLightingCode(svo, cache(), target);
    if (svo.needsNormals) cache().removeFragmentTempUsage(regs.normalFragment);
    if (svo.needsView) cache().removeFragmentTempUsage(regs.viewDirFragment);
  }
}

void ShaderCompiler::compileLightProbeCode() {
  static const char* const comps[] = {".x", ".y", ".z", ".w"};
  bool addSpec = _usingSpecularMethod && usesProbesForSpecular();
  bool addDiff = usesProbesForDiffuse();
  // Leaves before any constant is taken, so _probeWeightsIndex stays -1 when no method uses the
  // probes.
  if (!addDiff && !addSpec) return;
  auto& s = setup();
  if (addDiff) _lightProbeDiffuseIndices.clear();
  if (addSpec) _lightProbeSpecularIndices.clear();
  std::vector<ShaderRegisterElementPtr> weights;
  for (int i = 0; i < _numProbeRegisters; ++i) {
    weights.push_back(cache().getFreeFragmentConstant());
    // Only the first register's offset is kept, so the weights must be uploaded as one run from
    // there.
    if (i == 0) _probeWeightsIndex = weights[0]->get_index() * 4;
  }
  for (int i = 0; i < _numLightProbes; ++i) {
    // Probe 5 reads the second weight register (5 / 4 = 1) at .y (5 % 4 = 1).
    std::string weight = registerText(weights[static_cast<std::size_t>(i / 4)]) + comps[i % 4];
    if (addDiff) {
      // Each probe takes its diffuse sampler and then its specular one, so the two kinds
      // alternate. With samplers handed out in order from 0, two probes use 0 and 2 for diffuse
      // and 1 and 3 for specular.
      auto map = cache().getFreeTextureReg();
      _lightProbeDiffuseIndices.push_back(map->get_index());
      _fragmentCode += s._diffuseMethod->getFragmentCodePerProbe(rt::deref(s._diffuseMethodVO), map, weight, cache());
    }
    if (addSpec) {
      auto map = cache().getFreeTextureReg();
      _lightProbeSpecularIndices.push_back(map->get_index());
      _fragmentCode += s._specularMethod->getFragmentCodePerProbe(rt::deref(s._specularMethodVO), map, weight, cache());
    }
  }
}

// Checks each pointer instead of using deref, because dispose may call this on a compiler whose
// method set-up is absent or incomplete.
void ShaderCompiler::cleanUpMethods() {
  if (!_methodSetup) return;
  auto& s = *_methodSetup;
  if (s._normalMethod) s._normalMethod->cleanCompilationData();
  if (s._diffuseMethod) s._diffuseMethod->cleanCompilationData();
  if (s._ambientMethod) s._ambientMethod->cleanCompilationData();
  if (s._specularMethod) s._specularMethod->cleanCompilationData();
  if (s._shadowMethod) s._shadowMethod->cleanCompilationData();
  if (s._colorTransformMethod) s._colorTransformMethod->cleanCompilationData();
  if (s._methods)
    for (const auto& set : *s._methods)
      if (set && set->method) set->method->cleanCompilationData();
}

// The texts and indices stay readable afterwards, but the numUsed counts and shadedTarget go
// through the pointers dropped here, so read those first. A second call finds the cache already
// null and skips it.
void ShaderCompiler::dispose() {
  cleanUpMethods();
  if (_registerCache) _registerCache->dispose();
  _registerCache = nullptr;
  _sharedRegisters = nullptr;
}

QN_REGISTER_CLASS(ShaderCompiler, "q3d.materials.compilation.ShaderCompiler", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using S = ShaderCompiler;
  c.ctor<std::string>(rt::declared);
  c.method("initRegisterCache", &S::initRegisterCache);
  c.method("setTextureSampling", &S::setTextureSampling);
  // Bound through a function of its own because either list may be null, and a null argument must
  // reach the compiler as a null pointer and not as an empty list.
  c.methodFn("setConstantDataBuffers", 2, [](rt::Object* o, rt::DynamicArgs a) {
    auto list = [](const rt::Dynamic& d) -> methods::ConstantData {
      if (d.isNull()) return nullptr;
      return std::make_shared<std::vector<double>>(rt::Conv<std::vector<double>>::from(d));
    };
    static_cast<S*>(o)->setConstantDataBuffers(list(rt::argAt<rt::Dynamic>(a, 0)), list(rt::argAt<rt::Dynamic>(a, 1)));
    return rt::Dynamic();
  });
  c.method("compile", &S::compile);
  c.method("dispose", &S::dispose);
  c.method("createCommons", &S::createCommons);
  c.method("compileGlobalPositionCode", &S::compileGlobalPositionCode);
  c.method("compileProjectionCode", &S::compileProjectionCode);
  c.method("compileMethodsCode", &S::compileMethodsCode);
  c.method("compileUVCode", &S::compileUVCode);
  c.method("compileSecondaryUVCode", &S::compileSecondaryUVCode);
  c.method("compileFragmentOutput", &S::compileFragmentOutput);
  c.method("initLightData", &S::initLightData);
  c.method("calculateDependencies", &S::calculateDependencies);
  c.method("updateMethodRegisters", &S::updateMethodRegisters);
  c.method("compileMethods", &S::compileMethods);
  c.method("cleanUpMethods", &S::cleanUpMethods);
  c.method("usesLightsForSpecular", &S::usesLightsForSpecular);
  c.method("usesLightsForDiffuse", &S::usesLightsForDiffuse);
  c.method("usesProbesForSpecular", &S::usesProbesForSpecular);
  c.method("usesProbesForDiffuse", &S::usesProbesForDiffuse);
  c.method("usesProbes", &S::usesProbes);
  c.method("usesLights", &S::usesLights);
  c.prop("usesNormals", &S::get_usesNormals);
  c.prop("enableLightFallOff", &S::get_enableLightFallOff, &S::set_enableLightFallOff);
  c.prop("forceSeperateMVP", &S::get_forceSeperateMVP, &S::set_forceSeperateMVP);
  c.prop("animateUVs", &S::get_animateUVs, &S::set_animateUVs);
  c.prop("animateUVs2", &S::get_animateUVs2, &S::set_animateUVs2);
  c.prop("alphaPremultiplied", &S::get_alphaPremultiplied, &S::set_alphaPremultiplied);
  c.prop("preserveAlpha", &S::get_preserveAlpha, &S::set_preserveAlpha);
  c.prop("methodSetup", &S::get_methodSetup, &S::set_methodSetup);
  c.prop("specularLightSources", &S::get_specularLightSources, &S::set_specularLightSources);
  c.prop("diffuseLightSources", &S::get_diffuseLightSources, &S::set_diffuseLightSources);
  c.prop("numPointLights", &S::get_numPointLights, &S::set_numPointLights);
  c.prop("numDirectionalLights", &S::get_numDirectionalLights, &S::set_numDirectionalLights);
  c.prop("numLightProbes", &S::get_numLightProbes, &S::set_numLightProbes);
  c.prop("needUVAnimation", &S::get_needUVAnimation);
  c.prop("UVTarget", &S::get_UVTarget);
  c.prop("UVSource", &S::get_UVSource);
  c.prop("commonsDataIndex", &S::get_commonsDataIndex);
  c.prop("uvBufferIndex", &S::get_uvBufferIndex);
  c.prop("uvTransformIndex", &S::get_uvTransformIndex);
  c.prop("uvTransformIndex2", &S::get_uvTransformIndex2);
  c.prop("secondaryUVBufferIndex", &S::get_secondaryUVBufferIndex);
  c.prop("normalBufferIndex", &S::get_normalBufferIndex);
  c.prop("tangentBufferIndex", &S::get_tangentBufferIndex);
  c.prop("lightFragmentConstantIndex", &S::get_lightFragmentConstantIndex);
  c.prop("cameraPositionIndex", &S::get_cameraPositionIndex);
  c.prop("sceneMatrixIndex", &S::get_sceneMatrixIndex);
  c.prop("sceneNormalMatrixIndex", &S::get_sceneNormalMatrixIndex);
  c.prop("probeWeightsIndex", &S::get_probeWeightsIndex);
  c.prop("vertexCode", &S::get_vertexCode);
  c.prop("fragmentCode", &S::get_fragmentCode);
  c.prop("fragmentLightCode", &S::get_fragmentLightCode);
  c.prop("fragmentPostLightCode", &S::get_fragmentPostLightCode);
  c.prop("usingSpecularMethod", &S::get_usingSpecularMethod);
  c.prop("animatableAttributes", &S::get_animatableAttributes);
  c.prop("animationTargetRegisters", &S::get_animationTargetRegisters);
  c.prop("lightProbeDiffuseIndices", &S::get_lightProbeDiffuseIndices);
  c.prop("lightProbeSpecularIndices", &S::get_lightProbeSpecularIndices);
  c.prop("numUsedVertexConstants", &S::get_numUsedVertexConstants);
  c.prop("numUsedFragmentConstants", &S::get_numUsedFragmentConstants);
  c.prop("numUsedStreams", &S::get_numUsedStreams);
  c.prop("numUsedTextures", &S::get_numUsedTextures);
  c.prop("numUsedVaryings", &S::get_numUsedVaryings);
  c.prop("shadedTarget", &S::get_shadedTarget);
  rt::bindMethod(c, "setupMethod", &ShaderCompiler::setupMethod);
  rt::bindMethod(c, "setupAndCountMethodDependencies", &ShaderCompiler::setupAndCountMethodDependencies);
}

}  // namespace q3d::materials::compilation
