/*
 * Writes the vertex and fragment program text for lighting by directional and point lights, in one
 * of two spaces. Tangent space turns vectors by the animated tangent basis in the vertex program;
 * otherwise normals and light vectors are in world space. That choice, made by get_tangentSpace,
 * sets the constant layout, the registers and the emitted code, so it must not change during a
 * compilation. Light slots are sized first, then given registers, then read by the light loops.
 * Temporaries are shared through usage counts, which have to match the dependency counts.
 */
#include "q3d/materials/compilation/LightingShaderCompiler.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::compilation {

// Any light probe rules tangent space out before the normal method is even looked at. Otherwise
// the normal method must both produce output and produce it in tangent space.
bool LightingShaderCompiler::get_tangentSpace() const {
  if (_numLightProbes != 0) return false;
  const auto& normal = rt::deref(setup()._normalMethod);
  return normal.get_hasOutput() && normal.get_tangentSpace();
}

void LightingShaderCompiler::initRegisterIndices() {
  ShaderCompiler::initRegisterIndices();
  _lightVertexConstantIndex = -1;
}

// Sizes the slots with null entries that initLightRegisters fills later. Three point lights take 3
// vertex and 6 fragment constants. Two directional lights take 2 vertex and 4 fragment constants
// in tangent space, but 6 fragment constants and no vertex ones otherwise, because the direction
// then sits beside the two colours.
void LightingShaderCompiler::initLightData() {
  ShaderCompiler::initLightData();
  _pointLightVertexConstants.assign(static_cast<std::size_t>(_numPointLights), nullptr);
  _pointLightFragmentConstants.assign(static_cast<std::size_t>(_numPointLights * 2), nullptr);
  if (get_tangentSpace()) {
    _dirLightVertexConstants.assign(static_cast<std::size_t>(_numDirectionalLights), nullptr);
    _dirLightFragmentConstants.assign(static_cast<std::size_t>(_numDirectionalLights * 2), nullptr);
  } else {
    _dirLightVertexConstants.clear();
    _dirLightFragmentConstants.assign(static_cast<std::size_t>(_numDirectionalLights * 3), nullptr);
  }
}

void LightingShaderCompiler::calculateDependencies() {
  ShaderCompiler::calculateDependencies();
  // The light vectors come from the vertex program: no world position in the fragment program.
  if (!get_tangentSpace()) _dependencyCounter->addWorldSpaceDependencies(false);
}

void LightingShaderCompiler::createNormalRegisters() {
  auto& regs = shared();
  if (get_tangentSpace()) {
    // Every m33 over animatedTangent reads tangent, bitangent and normal
    // from three consecutive temporaries.
    auto rows = cache().getFreeVertexVectorTemps(3);
    regs.animatedTangent = rows[0];
    regs.bitangent = rows[1];
    regs.animatedNormal = rows[2];
    // One usage each keeps the three rows reserved, so that no scratch temporary overwrites the
    // basis before the last m33 reads it.
    for (const auto& r : rows) cache().addVertexTempUsages(r, 1);
    regs.tangentInput = cache().getFreeVertexAttribute();
    _tangentBufferIndex = regs.tangentInput->get_index();
    // Attributes and targets are parallel lists: an entry in one belongs to the entry at the same
    // position in the other, so both must be appended in the same order, here tangent before
    // normal.
    _animatableAttributes.push_back(registerText(regs.tangentInput));
    _animationTargetRegisters.push_back(registerText(regs.animatedTangent));
    regs.normalInput = cache().getFreeVertexAttribute();
  } else {
    regs.normalInput = cache().getFreeVertexAttribute();
    regs.animatedNormal = cache().getFreeVertexVectorTemp();
    cache().addVertexTempUsages(regs.animatedNormal, 1);
  }
  _normalBufferIndex = regs.normalInput->get_index();
  _animatableAttributes.push_back(registerText(regs.normalInput));
  _animationTargetRegisters.push_back(registerText(regs.animatedNormal));
}

void LightingShaderCompiler::compileNormalCode() {
  auto& regs = shared();
  regs.normalFragment = cache().getFreeFragmentVectorTemp();
  // Reserves the normal for as many readers as were counted; a missing release keeps the temporary
  // occupied, and one too many frees it early.
  cache().addFragmentTempUsages(regs.normalFragment, _dependencyCounter->get_normalDependencies());
  if (!get_tangentSpace()) {
    std::vector<ShaderRegisterElementPtr> m(3);
    for (auto& row : m) row = cache().getFreeVertexConstant();
    // Claims a fourth constant after the three rows that m33 reads, so that no later allocation
    // gets it.
    cache().getFreeVertexConstant();
    // Indices count single floats, four to a register: a matrix starting at register 8 has index
    // 32.
    _sceneNormalMatrixIndex = m[0]->get_index() * 4;
    regs.normalVarying = cache().getFreeVarying();
    // m33 writes only xyz, so w is copied separately to leave no component of the varying unset.
    _vertexCode += "m33 " + regs.normalVarying + ".xyz, " + regs.animatedNormal + ", " + m[0] + "\n" + "mov " + regs.normalVarying +
                   ".w, " + regs.animatedNormal + ".w\t\n";
    _fragmentCode += "nrm " + regs.normalFragment + ".xyz, " + regs.normalVarying + "\n" + "mov " + regs.normalFragment + ".w, " +
                     regs.normalVarying + ".w\t\t\n";
  } else {
    compileTangentSpaceNormalMapCode();
  }
  if (_dependencyCounter->get_tangentDependencies() > 0) {
    regs.tangentInput = cache().getFreeVertexAttribute();
    _tangentBufferIndex = regs.tangentInput->get_index();
    regs.tangentVarying = cache().getFreeVarying();
  }
}

// Builds the basis from the animated normal and tangent, then lets the normal method write the
// fragment normal. Both vectors are normalised before the cross product, which gives the bitangent
// unit length when they are perpendicular. These instructions must come earlier in the vertex
// program than any m33 over the basis.
void LightingShaderCompiler::compileTangentSpaceNormalMapCode() {
  auto& regs = shared();
  auto& s = setup();
  const auto& an = regs.animatedNormal;
  const auto& at = regs.animatedTangent;
  _vertexCode += "nrm " + an + ".xyz, " + an + "\n" + "nrm " + at + ".xyz, " + at + "\n";
  _vertexCode += "crs " + regs.bitangent + ".xyz, " + an + ", " + at + "\n";
  auto& vo = rt::deref(s._normalMethodVO);
  _fragmentCode += s._normalMethod->getFragmentCode(vo, cache(), regs.normalFragment);
  if (vo.needsView) cache().removeFragmentTempUsage(regs.viewDirFragment);
  // One release covers both position flags, since includeMethodVO also counts a method once when
  // either or both are set.
  if (vo.needsGlobalFragmentPos || vo.needsGlobalVertexPos) cache().removeVertexTempUsage(regs.globalPositionVertex);
}

void LightingShaderCompiler::compileViewDirCode() {
  auto& regs = shared();
  auto c = cache().getFreeVertexConstant();
  regs.viewDirVarying = cache().getFreeVarying();
  regs.viewDirFragment = cache().getFreeFragmentVectorTemp();
  cache().addFragmentTempUsages(regs.viewDirFragment, _dependencyCounter->get_viewDirDependencies());
  // The constant holds the camera position in xyz and a scale in w, and its index is a float
  // offset like the others.
  _cameraPositionIndex = c->get_index() * 4;
  // Scaled by c.w before the fragment program squares it to normalise it,
  // so that it stays within the fragment program's precision at any scale.
  if (get_tangentSpace()) {
    auto t = cache().getFreeVertexVectorTemp();
    // The subtraction works on the local position, so the camera constant must be in object space
    // here; m33 then turns the vector into tangent space.
    _vertexCode += "sub " + t + ", " + c + ", " + regs.localPosition + "\n" + "mul " + t + ".xyz, " + t + ".xyz, " + c + ".w\n" +
                   "m33 " + regs.viewDirVarying + ".xyz, " + t + ", " + regs.animatedTangent + "\n" + "mov " + regs.viewDirVarying +
                   ".w, " + regs.localPosition + ".w\n";
  } else {
    auto t = cache().getFreeVertexVectorTemp();
    _vertexCode += "sub " + t + ", " + c + ", " + regs.globalPositionVertex + "\n" + "mul " + t + ".xyz, " + t + ".xyz, " + c +
                   ".w\n" + "mov " + regs.viewDirVarying + ", " + t + "\n";
    // Gives back the one usage that addWorldSpaceDependencies added for the view direction. The
    // tangent-space branch added none and so releases none.
    cache().removeVertexTempUsage(regs.globalPositionVertex);
  }
  _fragmentCode += "nrm " + regs.viewDirFragment + ".xyz, " + regs.viewDirVarying + "\n" + "mov " + regs.viewDirFragment + ".w,   " +
                   regs.viewDirVarying + ".w \t\t\n";
}

void LightingShaderCompiler::compileShadowCode() {
  auto& regs = shared();
  auto& s = setup();
  // When a fragment normal exists, the shadow result goes into its register instead of taking
  // another temporary. The extra usage keeps that register alive until compileLightingCode
  // releases it.
  _shadowRegister = regs.normalFragment ? regs.normalFragment : cache().getFreeFragmentVectorTemp();
  cache().addFragmentTempUsages(_shadowRegister, 1);
  auto& vo = rt::deref(s._shadowMethodVO);
  _vertexCode += s._shadowMethod->getVertexCode(vo, cache());
  _fragmentCode += s._shadowMethod->getFragmentCode(vo, cache(), _shadowRegister);
}

void LightingShaderCompiler::compileLightingCode() {
  auto& s = setup();
  auto& dm = rt::deref(s._diffuseMethod);
  // Shadow code is emitted ahead of the surface code, and the diffuse method gets the register
  // before its own code is requested, because it may refer to it.
  if (s._shadowMethod) compileShadowCode();
  dm.set_shadowRegister(_shadowRegister);
  compilePostLightingCode(compileLitSurfaceCode(), _shadowRegister);
  if (s._shadowMethod) cache().removeFragmentTempUsage(_shadowRegister);
}

void LightingShaderCompiler::initLightRegisters() {
  auto vertex = [this](ShaderRegisterElementPtr& r) {
    // Only the first register handed out sets the start index, as a float offset: register 5 gives
    // 20. If no light needs a vertex constant, the index stays at -1.
    r = cache().getFreeVertexConstant();
    if (_lightVertexConstantIndex == -1) _lightVertexConstantIndex = r->get_index() * 4;
  };
  auto fragment = [this](ShaderRegisterElementPtr& r) {
    r = cache().getFreeFragmentConstant();
    if (_lightFragmentConstantIndex == -1) _lightFragmentConstantIndex = r->get_index() * 4;
  };
  // Directional lights come before point lights in both programs. Code that uploads light data
  // from the start index has to follow this order.
  for (auto& r : _dirLightVertexConstants) vertex(r);
  for (auto& r : _pointLightVertexConstants) vertex(r);
  for (auto& r : _dirLightFragmentConstants) fragment(r);
  for (auto& r : _pointLightFragmentConstants) fragment(r);
}

void LightingShaderCompiler::compileDirectionalLightCode() {
  bool addSpec = _usingSpecularMethod && usesLightsForSpecular();
  bool addDiff = usesLightsForDiffuse();
  if (!addSpec && !addDiff) return;
  auto& regs = shared();
  auto& s = setup();
  bool tangentSpace = get_tangentSpace();
  // The fragment cursor moves by two per light in tangent space and by three otherwise. Off
  // tangent space, light 1 reads its direction from slot 3, diffuse from 4 and specular from 5; in
  // tangent space its colours are in slots 2 and 3, and its direction is vertex slot 1.
  std::size_t fi = 0, vi = 0;
  for (int j = 0; j < _numDirectionalLights; ++j) {
    ShaderRegisterElementPtr l;
    if (tangentSpace) {
      const auto& d = _dirLightVertexConstants[vi++];
      auto lv = cache().getFreeVarying();
      _vertexCode += "m33 " + lv + ".xyz, " + d + ", " + regs.animatedTangent + "\n" + "mov " + lv + ".w, " + d + ".w\n";
      l = cache().getFreeFragmentVectorTemp();
      cache().addFragmentTempUsages(l, 1);
      _fragmentCode += "nrm " + l + ".xyz, " + lv + "\n" + "mov " + l + ".w, " + lv + ".w\n";
    } else {
      l = _dirLightFragmentConstants[fi++];
    }
    const auto& dc = _dirLightFragmentConstants[fi];
    const auto& sc = _dirLightFragmentConstants[fi + 1];
    fi += 2;
    if (addDiff) _fragmentCode += s._diffuseMethod->getFragmentCodePerLight(*s._diffuseMethodVO, l, dc, cache());
    if (addSpec) _fragmentCode += s._specularMethod->getFragmentCodePerLight(*s._specularMethodVO, l, sc, cache());
    // Releasing the vector inside the loop lets the next light reuse the same temporary.
    if (tangentSpace) cache().removeFragmentTempUsage(l);
  }
}

void LightingShaderCompiler::compilePointLightCode() {
  bool addSpec = _usingSpecularMethod && usesLightsForSpecular();
  bool addDiff = usesLightsForDiffuse();
  if (!addSpec && !addDiff) return;
  auto& regs = shared();
  auto& s = setup();
  bool tangentSpace = get_tangentSpace();
  for (int j = 0; j < _numPointLights; ++j) {
    const auto& p = _pointLightVertexConstants[static_cast<std::size_t>(j)];
    // Two fragment slots per light in either space: light 2 uses slots 4 and 5.
    const auto& dc = _pointLightFragmentConstants[static_cast<std::size_t>(2 * j)];
    const auto& sc = _pointLightFragmentConstants[static_cast<std::size_t>(2 * j + 1)];
    auto l = cache().getFreeFragmentVectorTemp();
    cache().addFragmentTempUsages(l, 1);
    auto lv = cache().getFreeVarying();
    if (tangentSpace) {
      auto t = cache().getFreeVertexVectorTemp();
      // Measured in units of the fall-off distance (p.w holds its
      // reciprocal): the fragment program squares it.
      _vertexCode += "sub " + t + ", " + p + ", " + regs.localPosition + "\n" + "mul " + t + ".xyz, " + t + ".xyz, " + p + ".w\n" +
                     "m33 " + lv + ".xyz, " + t + ", " + regs.animatedTangent + "\n" + "mov " + lv + ".w, " +
                     regs.localPosition + ".w\n";
    } else {
      auto t = cache().getFreeVertexVectorTemp();
      _vertexCode += "sub " + t + ", " + p + ", " + regs.globalPositionVertex + "\n" + "mul " + t + ".xyz, " + t + ".xyz, " + p +
                     ".w\n" + "mov " + lv + ", " + t + "\n";
    }
    if (!lightFallOff()) {
      // No attenuation: w is 1 (the vector's own w is 0 off tangent space).
      _fragmentCode += "nrm " + l + ".xyz, " + lv + "\n" + "mov " + l + ".w, " + regs.commons + ".w\n";
    } else {
      // Turns squared distance into attenuation: subtract dc.w, scale by sc.w, saturate, then take
      // the result from 1. With dc.w at 0.25 and sc.w at 4/3, a squared distance of 0.25 gives 1,
      // 0.625 gives 0.5, and 1 or more gives 0. The dot product needs the unnormalised varying,
      // since normalising would lose the distance.
      _fragmentCode += "dp3 " + l + ".w, " + lv + ", " + lv + "\n" + "sub " + l + ".w, " + l + ".w, " + dc + ".w\n" + "mul " + l +
                       ".w, " + l + ".w, " + sc + ".w\n" + "sat " + l + ".w, " + l + ".w\n" + "sub " + l + ".w, " + regs.commons +
                       ".w, " + l + ".w\n" + "nrm " + l + ".xyz, " + lv + "\n";
    }
    if (addDiff) _fragmentCode += s._diffuseMethod->getFragmentCodePerLight(*s._diffuseMethodVO, l, dc, cache());
    if (addSpec) _fragmentCode += s._specularMethod->getFragmentCodePerLight(*s._specularMethodVO, l, sc, cache());
    cache().removeFragmentTempUsage(l);
  }
}

QN_REGISTER_CLASS(LightingShaderCompiler, "q3d.materials.compilation.LightingShaderCompiler", ShaderCompiler) {
  using S = LightingShaderCompiler;
  c.ctor<std::string>(rt::declared);
  // Read-only, as the value is derived from the probes and the normal method on each call.
  c.prop("tangentSpace", &S::get_tangentSpace);
  c.prop("lightVertexConstantIndex", &S::get_lightVertexConstantIndex);
  c.method("initLightRegisters", &S::initLightRegisters);
  c.method("compileDirectionalLightCode", &S::compileDirectionalLightCode);
  c.method("compilePointLightCode", &S::compilePointLightCode);
  c.method("compileShadowCode", &S::compileShadowCode);
  c.method("compileTangentSpaceNormalMapCode", &S::compileTangentSpaceNormalMapCode);
}

}  // namespace q3d::materials::compilation
