/*
 * Writes the program text for a surface lit by directional and point lights, with a shadow factor
 * applied to the lights at the shadowed indices. The steps append to _vertexCode and _fragmentCode
 * and pass registers to one another through shared(), so their order matters:
 * createNormalRegisters comes before compileNormalCode, which comes before compileLightingCode,
 * and initLightRegisters comes before the two light methods. A temporary is marked with its
 * readers when taken and released once the text that reads it has been written.
 */
#include "q3d/materials/compilation/SuperShaderCompiler.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::compilation {

// Makes three null slots per light, which initLightRegisters fills. Light j uses 3*j for its
// direction or position, 3*j+1 for the diffuse colour and 3*j+2 for the specular colour; two point
// lights make 6 slots, the second using 3 to 5.
void SuperShaderCompiler::initLightData() {
  ShaderCompiler::initLightData();
  _pointLightRegisters.assign(static_cast<std::size_t>(_numPointLights * 3), nullptr);
  _dirLightRegisters.assign(static_cast<std::size_t>(_numDirectionalLights * 3), nullptr);
}

void SuperShaderCompiler::calculateDependencies() {
  ShaderCompiler::calculateDependencies();
  // Point lights measure from the camera in the vertex program.
  _dependencyCounter->addWorldSpaceDependencies(false);
}

// Takes the vertex inputs and a temporary for the animated copy of each. The single usage on
// animatedNormal is released at the end of compileNormalCode, the one on animatedTangent in
// compileTangentVertexCode.
void SuperShaderCompiler::createNormalRegisters() {
  auto& regs = shared();
  if (_dependencyCounter->get_normalDependencies() > 0) {
    regs.normalInput = cache().getFreeVertexAttribute();
    _normalBufferIndex = regs.normalInput->get_index();
    regs.animatedNormal = cache().getFreeVertexVectorTemp();
    cache().addVertexTempUsages(regs.animatedNormal, 1);
    // The two lists grow together, so an attribute and the register its animated value goes to
    // share one position.
    _animatableAttributes.push_back(registerText(regs.normalInput));
    _animationTargetRegisters.push_back(registerText(regs.animatedNormal));
  }
  if (rt::deref(setup()._normalMethod).get_hasOutput()) {
    regs.tangentInput = cache().getFreeVertexAttribute();
    _tangentBufferIndex = regs.tangentInput->get_index();
    regs.animatedTangent = cache().getFreeVertexVectorTemp();
    cache().addVertexTempUsages(regs.animatedTangent, 1);
    _animatableAttributes.push_back(registerText(regs.tangentInput));
    _animationTargetRegisters.push_back(registerText(regs.animatedTangent));
  }
}

// Produces normalFragment, either from the interpolated vertex normal or, when the normal method
// has output, from its sample turned by the tangent frame.
void SuperShaderCompiler::compileNormalCode() {
  auto& regs = shared();
  std::vector<ShaderRegisterElementPtr> m(3);
  regs.normalFragment = cache().getFreeFragmentVectorTemp();
  cache().addFragmentTempUsages(regs.normalFragment, _dependencyCounter->get_normalDependencies());
  regs.normalVarying = cache().getFreeVarying();
  // m33 names m[0] alone and reads the other two rows from the registers after it, so nothing else
  // may request a constant between these three.
  for (auto& row : m) row = cache().getFreeVertexConstant();
  // The fourth register appears in no instruction but keeps the matrix block four registers long:
  // with m[0] at vc5, the next constant is vc9.
  cache().getFreeVertexConstant();
  // A constant register holds four floats, so this is a float offset: vc5 gives 20. The attribute
  // indices above stay unscaled.
  _sceneNormalMatrixIndex = m[0]->get_index() * 4;
  if (rt::deref(setup()._normalMethod).get_hasOutput()) {
    compileTangentVertexCode(m);
    compileTangentNormalMapFragmentCode();
  } else {
    // m33 writes xyz alone, so w is moved separately and the varying has all four components
    // written.
    _vertexCode += "m33 " + regs.normalVarying + ".xyz, " + regs.animatedNormal + ", " + m[0] + "\n" + "mov " + regs.normalVarying +
                   ".w, " + regs.animatedNormal + ".w\t\n";
    // Interpolation between vertices shortens the normal, so it is normalised again for each
    // fragment.
    _fragmentCode += "nrm " + regs.normalFragment + ".xyz, " + regs.normalVarying + "\n" + "mov " + regs.normalFragment + ".w, " +
                     regs.normalVarying + ".w\t\t\n";
    // Here the tangent is wanted by others though the normal method has no output, so
    // createNormalRegisters took no input for it. It is passed on as it comes, neither animated
    // nor transformed.
    if (_dependencyCounter->get_tangentDependencies() > 0) {
      regs.tangentInput = cache().getFreeVertexAttribute();
      _tangentBufferIndex = regs.tangentInput->get_index();
      regs.tangentVarying = cache().getFreeVarying();
      _vertexCode += "mov " + regs.tangentVarying + ", " + regs.tangentInput + "\n";
    }
  }
  cache().removeVertexTempUsage(regs.animatedNormal);
}

// Turns the normal and tangent by the matrix in m, in place, and spreads the tangent frame over
// three varyings. animatedNormal is still in use on return; the caller releases it.
void SuperShaderCompiler::compileTangentVertexCode(const std::vector<ShaderRegisterElementPtr>& m) {
  auto& regs = shared();
  regs.tangentVarying = cache().getFreeVarying();
  regs.bitangentVarying = cache().getFreeVarying();
  const auto& an = regs.animatedNormal;
  const auto& at = regs.animatedTangent;
  _vertexCode += "m33 " + an + ".xyz, " + an + ", " + m[0] + "\n" + "nrm " + an + ".xyz, " + an + "\n";
  _vertexCode += "m33 " + at + ".xyz, " + at + ", " + m[0] + "\n" + "nrm " + at + ".xyz, " + at + "\n";
  // b goes without a usage mark, as its last read is in the text below and no other temporary is
  // requested before that.
  auto b = cache().getFreeVertexVectorTemp();
  const auto& tv = regs.tangentVarying;
  const auto& bv = regs.bitangentVarying;
  const auto& nv = regs.normalVarying;
  const auto& ni = regs.normalInput;
  // The frame is stored transposed: the varyings get (at.x, b.x, an.x), (at.y, b.y, an.y) and
  // (at.z, b.z, an.z). A dot product of a sample with each of them then gives the turned normal;
  // the sample (0, 0, 1) yields an itself.
  _vertexCode += "mov " + tv + ".x, " + at + ".x  \n" + "mov " + tv + ".z, " + an + ".x  \n" + "mov " + tv + ".w, " + ni + ".w  \n" +
                 "mov " + bv + ".x, " + at + ".y  \n" + "mov " + bv + ".z, " + an + ".y  \n" + "mov " + bv + ".w, " + ni + ".w  \n" +
                 "mov " + nv + ".x, " + at + ".z  \n" + "mov " + nv + ".z, " + an + ".z  \n" + "mov " + nv + ".w, " + ni + ".w  \n" +
                 "crs " + b + ".xyz, " + an + ", " + at + "\n" + "mov " + tv + ".y, " + b + ".x    \n" + "mov " + bv + ".y, " + b +
                 ".y  \n" + "mov " + nv + ".y, " + b + ".z    \n";
  cache().removeVertexTempUsage(at);
}

void SuperShaderCompiler::compileTangentNormalMapFragmentCode() {
  auto& regs = shared();
  auto& s = setup();
  // The m33 below reads its rows from t and the two registers after it.
  auto rows = cache().getFreeFragmentVectorTemps(3);
  const auto& t = rows[0];
  const auto& b = rows[1];
  const auto& n = rows[2];
  // Marked before the next request, or the pool could give one of the rows away as the sample
  // register or to the normal method.
  for (const auto& r : rows) cache().addFragmentTempUsages(r, 1);
  _fragmentCode += "nrm " + t + ".xyz, " + regs.tangentVarying + "\n" + "mov " + t + ".w, " + regs.tangentVarying + ".w\t\n" + "nrm " +
                   b + ".xyz, " + regs.bitangentVarying + "\n" + "nrm " + n + ".xyz, " + regs.normalVarying + "\n";
  auto sample = cache().getFreeFragmentVectorTemp();
  cache().addFragmentTempUsages(sample, 1);
  auto& vo = rt::deref(s._normalMethodVO);
  // The method's text must come first, since it fills the sample that m33 reads.
  _fragmentCode += s._normalMethod->getFragmentCode(vo, cache(), sample) + "m33 " + regs.normalFragment + ".xyz, " + sample + ", " +
                   t + "\t\n" + "mov " + regs.normalFragment + ".w,   " + regs.normalVarying + ".w\t\t\t\n";
  cache().removeFragmentTempUsage(sample);
  // The normal method counted as a reader of these registers, and its text is now written. One
  // release covers both position flags.
  if (vo.needsView) cache().removeFragmentTempUsage(regs.viewDirFragment);
  if (vo.needsGlobalVertexPos || vo.needsGlobalFragmentPos) cache().removeVertexTempUsage(regs.globalPositionVertex);
  cache().removeFragmentTempUsage(b);
  cache().removeFragmentTempUsage(t);
  cache().removeFragmentTempUsage(n);
}

// Writes the camera-to-surface text once and returns the same varying to later callers; a negative
// _cameraPositionIndex means it has not been written yet. It releases no usage of
// globalPositionVertex, which is left to the caller.
const ShaderRegisterElementPtr& SuperShaderCompiler::compileViewVector() {
  auto& regs = shared();
  if (_cameraPositionIndex < 0) {
    auto c = cache().getFreeVertexConstant();
    regs.viewDirVarying = cache().getFreeVarying();
    _cameraPositionIndex = c->get_index() * 4;
    // Scaled by c.w so that the fragment program can square it (to
    // normalise it) and add light positions to it within its precision.
    auto t = cache().getFreeVertexVectorTemp();
    _vertexCode += "sub " + t + ", " + c + ", " + regs.globalPositionVertex + "\n" + "mul " + t + ".xyz, " + t + ".xyz, " + c +
                   ".w\n" + "mov " + regs.viewDirVarying + ", " + t + "\n";
  }
  return regs.viewDirVarying;
}

// The varying is left unnormalised because the point lights add to it, so the unit vector gets a
// register of its own, marked for all its readers.
void SuperShaderCompiler::compileViewDirCode() {
  auto& regs = shared();
  const auto& view = compileViewVector();
  regs.viewDirFragment = cache().getFreeFragmentVectorTemp();
  cache().addFragmentTempUsages(regs.viewDirFragment, _dependencyCounter->get_viewDirDependencies());
  _fragmentCode += "nrm " + regs.viewDirFragment + ".xyz, " + view + "\n" + "mov " + regs.viewDirFragment + ".w,   " + view +
                   ".w \t\t\n";
  // Releases the view direction's own claim; compilePointLightCode releases another, even though
  // the shared vertex text is written once.
  cache().removeVertexTempUsage(regs.globalPositionVertex);
}

// Keeps the shadow factor in a member while the lit surface is compiled, so that lightCode finds
// it without having it passed through the light methods.
void SuperShaderCompiler::compileLightingCode() {
  auto& regs = shared();
  auto& s = setup();
  auto& dm = rt::deref(s._diffuseMethod);

  // The shadow factor comes first: the light code scales the shadowed
  // light's colours by it, light by light.
  _shadowFactor = nullptr;
  bool ownRegister = false;
  if (const auto& hm = s._shadowMethod) {
    auto& hvo = rt::deref(s._shadowMethodVO);
    _vertexCode += hm->getVertexCode(hvo, cache());
    // The shadow factor goes to the w of the normal register, whose xyz
    // the shadow code leaves alone; or to a temporary of its own.
    if (_dependencyCounter->get_normalDependencies() > 0) {
      _shadowFactor = regs.normalFragment;
    } else {
      _shadowFactor = cache().getFreeFragmentVectorTemp();
      // The mark keeps the light code's own temporaries off this register until the release below.
      cache().addFragmentTempUsages(_shadowFactor, 1);
      ownRegister = true;
    }
    _fragmentCode += hm->getFragmentCode(hvo, cache(), _shadowFactor);
  }
  // The factor is applied per light in lightCode, so the diffuse method gets no shadow register to
  // scale by.
  dm.set_shadowRegister(nullptr);
  const auto& target = compileLitSurfaceCode();
  compilePostLightingCode(target, nullptr);
  if (ownRegister) cache().removeFragmentTempUsage(_shadowFactor);
  _shadowFactor = nullptr;
}

// Returns the text for one light and leaves appending it to the caller. A light that is not
// shadowed, or a setup without a shadow method, reads its colours straight from the constants.
std::string SuperShaderCompiler::lightCode(bool shadowed, const ShaderRegisterElementPtr& direction,
                                           const ShaderRegisterElementPtr& diffuse, const ShaderRegisterElementPtr& specular,
                                           bool addDiff, bool addSpec) {
  auto& s = setup();
  std::string code;
  if (!shadowed || !_shadowFactor) {
    if (addDiff) code += s._diffuseMethod->getFragmentCodePerLight(*s._diffuseMethodVO, direction, diffuse, cache());
    if (addSpec) code += s._specularMethod->getFragmentCodePerLight(*s._specularMethodVO, direction, specular, cache());
    return code;
  }
  // Constants cannot be written by the program, so the colour is copied before scaling. mov takes
  // all four components and mul changes xyz, so w reaches the method unscaled.
  auto colour = cache().getFreeFragmentVectorTemp();
  cache().addFragmentTempUsages(colour, 1);
  auto scaled = [&](const ShaderRegisterElementPtr& c) {
    return "mov " + colour + ", " + c + "\n" + "mul " + colour + ".xyz, " + colour + ".xyz, " + _shadowFactor + ".w\n";
  };
  // Diffuse and specular share the one temporary: the diffuse text must be finished with it before
  // the specular colour overwrites it.
  if (addDiff) code += scaled(diffuse) + s._diffuseMethod->getFragmentCodePerLight(*s._diffuseMethodVO, direction, colour, cache());
  if (addSpec)
    code += scaled(specular) + s._specularMethod->getFragmentCodePerLight(*s._specularMethodVO, direction, colour, cache());
  cache().removeFragmentTempUsage(colour);
  return code;
}

// Directional lights come before point lights, and the first register taken sets the float offset
// of the whole block. With two directional lights starting at fc5 the offset is 20, and the point
// lights follow 24 floats later, at 44.
void SuperShaderCompiler::initLightRegisters() {
  for (auto& r : _dirLightRegisters) {
    r = cache().getFreeFragmentConstant();
    if (_lightFragmentConstantIndex == -1) _lightFragmentConstantIndex = r->get_index() * 4;
  }
  for (auto& r : _pointLightRegisters) {
    r = cache().getFreeFragmentConstant();
    if (_lightFragmentConstantIndex == -1) _lightFragmentConstantIndex = r->get_index() * 4;
  }
}

void SuperShaderCompiler::compileDirectionalLightCode() {
  bool addSpec = _usingSpecularMethod && usesLightsForSpecular();
  bool addDiff = usesLightsForDiffuse();
  if (!addSpec && !addDiff) return;
  for (int j = 0; j < _numDirectionalLights; ++j) {
    const auto& d = _dirLightRegisters[static_cast<std::size_t>(3 * j)];
    const auto& dc = _dirLightRegisters[static_cast<std::size_t>(3 * j + 1)];
    const auto& sc = _dirLightRegisters[static_cast<std::size_t>(3 * j + 2)];
    // The light number is compared with the shadowed index, so a negative index matches no light.
    _fragmentCode += lightCode(j == _shadowedDirectionalLight, d, dc, sc, addDiff, addSpec);
  }
}

void SuperShaderCompiler::compilePointLightCode() {
  bool addSpec = _usingSpecularMethod && usesLightsForSpecular();
  bool addDiff = usesLightsForDiffuse();
  // Leaves before compileViewVector, so a program without point light work takes no constant or
  // varying for it and releases no position usage.
  if (_numPointLights == 0 || (!addSpec && !addDiff)) return;
  const auto& view = compileViewVector();
  cache().removeVertexTempUsage(shared().globalPositionVertex);
  for (int j = 0; j < _numPointLights; ++j) {
    const auto& p = _pointLightRegisters[static_cast<std::size_t>(3 * j)];
    const auto& dc = _pointLightRegisters[static_cast<std::size_t>(3 * j + 1)];
    const auto& sc = _pointLightRegisters[static_cast<std::size_t>(3 * j + 2)];
    // Released at the end of each turn, so the next light can use the same register.
    auto l = cache().getFreeFragmentVectorTemp();
    cache().addFragmentTempUsages(l, 1);
    // (light − camera) + (camera − position), then in units of the
    // fall-off distance (p.w), so that its square stays small enough for
    // the fragment program's precision at any scene scale and place.
    _fragmentCode += "add " + l + ", " + p + ", " + view + "\n" + "mul " + l + ".xyz, " + l + ".xyz, " + p + ".w\n";
    // The squared length must be taken before nrm discards it; nrm writes xyz, so the result
    // survives in w. With a squared length of 0.625, dc.w of 0.25 and sc.w of 4/3, (0.625 - 0.25)
    // * 4/3 is 0.5 and l.w becomes commons.w - 0.5. sat holds the subtracted part within 0 to 1,
    // so nearer lights get the full commons.w.
    _fragmentCode += "dp3 " + l + ".w, " + l + ", " + l + "\n" + "sub " + l + ".w, " + l + ".w, " + dc + ".w\n" + "mul " + l +
                     ".w, " + l + ".w, " + sc + ".w\n" + "sat " + l + ".w, " + l + ".w\n" + "sub " + l + ".w, " + shared().commons +
                     ".w, " + l + ".w\n" + "nrm " + l + ".xyz, " + l + "\n";
    _fragmentCode += lightCode(j == _shadowedPointLight, l, dc, sc, addDiff, addSpec);
    cache().removeFragmentTempUsage(l);
  }
}

QN_REGISTER_CLASS(SuperShaderCompiler, "q3d.materials.compilation.SuperShaderCompiler", ShaderCompiler) {
  using S = SuperShaderCompiler;
  c.ctor<std::string>(rt::declared);
  c.method("initLightRegisters", &S::initLightRegisters);
  // The shadowed indices are read while text is being written, so a change shows only in programs
  // compiled after it.
  c.prop("shadowedDirectionalLight", &S::get_shadowedDirectionalLight, &S::set_shadowedDirectionalLight);
  c.prop("shadowedPointLight", &S::get_shadowedPointLight, &S::set_shadowedPointLight);
  c.method("compileDirectionalLightCode", &S::compileDirectionalLightCode);
  c.method("compilePointLightCode", &S::compilePointLightCode);
  c.method("compileTangentNormalMapFragmentCode", &S::compileTangentNormalMapFragmentCode);
}

}  // namespace q3d::materials::compilation
