/*
 * Picks one batch of directional lights, point lights and probes from a light picker and writes
 * their values into the constants of a compiled lighting program. updateLights turns the picker's
 * lists and the pass's offsets into counts, and a changed count drops the program;
 * updateLightConstants and updateProbes then fill that many entries. Camera and lights are written
 * in scene space or, when the compiler chose tangent space, in the object space of the renderable
 * being drawn, so render refreshes the inverse scene matrix first. Counting and writing walk the
 * same joined list and have to be changed together.
 */
#include "q3d/materials/passes/LightingPass.h"
#include "q3d/materials/passes/ConstantData.h"
#include "q3d/materials/passes/PointLightFallOff.h"
#include "q3d/materials/passes/ViewScale.h"

#include <algorithm>

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/LightSources.h"
#include "q3d/materials/compilation/LightingShaderCompiler.h"
#include "q3d/materials/lightpickers/LightPickerBase.h"
#include "q3d/materials/methods/ShaderMethodSetup.h"
#include "q3d/textures/CubeTextureBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::passes {

namespace {
using constants::at;
using constants::ScaledFallOff;
using constants::scaledFallOff;
// What remains of a list past an offset; an offset past the end leaves none.
int remaining(int count, unsigned offset) { return std::max(0, count - static_cast<int>(offset)); }
}  // namespace

// The translation m[12 + r] is added, so a matrix without rotation and with m[12] = -5 takes x = 7
// to 2. Three values are written from index i; the fourth component is left to the caller.
void writeObjectSpacePoint(const std::vector<double>& m, double x, double y, double z, std::vector<double>& out, int i) {
  for (int r = 0; r < 3; ++r)
    at(out, i + r) = m[static_cast<std::size_t>(r)] * x + m[static_cast<std::size_t>(4 + r)] * y +
                     m[static_cast<std::size_t>(8 + r)] * z + m[static_cast<std::size_t>(12 + r)];
}

// Leaves out m[12] to m[14], since moving an object does not turn a direction: with m[12] = -5 and
// no rotation, x = 7 stays 7. The result is not normalised, so a scaling matrix changes its
// length.
void writeObjectSpaceDirection(const std::vector<double>& m, double x, double y, double z, std::vector<double>& out,
                               int i) {
  for (int r = 0; r < 3; ++r)
    at(out, i + r) = m[static_cast<std::size_t>(r)] * x + m[static_cast<std::size_t>(4 + r)] * y +
                     m[static_cast<std::size_t>(8 + r)] * z;
}

void LightingCompiledPass::updateShaderProperties() {
  CompiledPass::updateShaderProperties();
  // The cast is unchecked, so createCompiler in a subclass has to return a LightingShaderCompiler.
  _tangentSpace = std::static_pointer_cast<compilation::LightingShaderCompiler>(_compiler)->get_tangentSpace();
}

void LightingCompiledPass::updateRegisterIndices() {
  CompiledPass::updateRegisterIndices();
  _lightVertexConstantIndex =
      std::static_pointer_cast<compilation::LightingShaderCompiler>(_compiler)->get_lightVertexConstantIndex();
}

void LightingCompiledPass::activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  CompiledPass::activate(stage3DProxy, camera);
  // In scene space the camera is the same for each renderable, so one write per activation is
  // enough; in tangent space render writes it instead. A negative index means there is no camera
  // constant to fill.
  if (!_tangentSpace && _cameraPositionIndex >= 0) {
    const auto& p = rt::deref(rt::deref(camera).get_scenePosition());
    at((*_vertexConstantData), _cameraPositionIndex) = p.x;
    at((*_vertexConstantData), _cameraPositionIndex + 1) = p.y;
    at((*_vertexConstantData), _cameraPositionIndex + 2) = p.z;
    at((*_vertexConstantData), _cameraPositionIndex + 3) = constants::viewDirectionScale(rt::deref(camera));
  }
}

void LightingCompiledPass::render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                                  const Camera3DPtr& camera, const nme::geom::Matrix3DPtr& viewProjection) {
  auto& r = rt::deref(renderable);
  if (_inverseSceneMatrix.size() < 16) _inverseSceneMatrix.resize(16);
  // Has to precede each use of the copy for this renderable: the camera below and, in tangent
  // space, both light writers read it. Left over from the previous renderable, it would put them
  // in the wrong object space.
  rt::deref(r.get_inverseSceneTransform()).copyRawDataTo(_inverseSceneMatrix, 0, false);
  if (_tangentSpace && _cameraPositionIndex >= 0) {
    const auto& p = rt::deref(rt::deref(camera).get_scenePosition());
    writeObjectSpacePoint(_inverseSceneMatrix, p.x, p.y, p.z, (*_vertexConstantData), _cameraPositionIndex);
    at((*_vertexConstantData), _cameraPositionIndex + 3) =
        constants::objectViewDirectionScale(constants::viewDirectionScale(rt::deref(camera)), _inverseSceneMatrix);
  }
  CompiledPass::render(renderable, stage3DProxy, camera, viewProjection);
}

// Only adds, so the sums keep growing with each light written until they are set back; they have
// to start afresh for each round of light constants.
void LightingCompiledPass::addAmbient(const lights::LightBase& light) {
  _ambientLightR += light._ambientR;
  _ambientLightG += light._ambientG;
  _ambientLightB += light._ambientB;
}

// The direction is negated in both spaces. Tangent space puts it in four vertex constants and
// moves l; scene space puts it in four fragment constants and moves k. The two colours take eight
// more fragment constants, so k moves by 8 or by 12, and updateLightConstants pads with the same
// sizes.
void LightingCompiledPass::writeDirectionalLight(lights::DirectionalLight& light, int& l, int& k) {
  auto& vd = (*_vertexConstantData);
  auto& fd = (*_fragmentConstantData);
  const auto& d = rt::deref(light.get_sceneDirection());
  addAmbient(light);
  if (_tangentSpace) {
    writeObjectSpaceDirection(_inverseSceneMatrix, -d.x, -d.y, -d.z, vd, l);
    at(vd, l + 3) = 1;
    l += 4;
  } else {
    at(fd, k++) = -d.x;
    at(fd, k++) = -d.y;
    at(fd, k++) = -d.z;
    at(fd, k++) = 1;
  }
  const double v[] = {light._diffuseR, light._diffuseG, light._diffuseB, 1, light._specularR, light._specularG, light._specularB, 1};
  for (double x : v) at(fd, k++) = x;
}

// Unlike a directional light, the position goes to the vertex constants in both spaces, so l moves
// by 4 and k by 8 either way. The fourth components carry the fall-off: scale after the position,
// radius2 after the diffuse colour and factor after the specular one.
void LightingCompiledPass::writePointLight(lights::PointLight& light, int& l, int& k) {
  auto& vd = (*_vertexConstantData);
  auto& fd = (*_fragmentConstantData);
  const auto& p = rt::deref(light.get_scenePosition());
  addAmbient(light);
  if (_tangentSpace) {
    writeObjectSpacePoint(_inverseSceneMatrix, p.x, p.y, p.z, vd, l);
  } else {
    at(vd, l) = p.x;
    at(vd, l + 1) = p.y;
    at(vd, l + 2) = p.z;
  }
  const ScaledFallOff f = scaledFallOff(light);
  at(vd, l + 3) = f.scale;
  l += 4;
  const double v[] = {light._diffuseR, light._diffuseG, light._diffuseB, f.radius2,
                      light._specularR, light._specularG, light._specularB, f.factor};
  for (double x : v) at(fd, k++) = x;
}

LightingPass::LightingPass(MaterialBase* material) : LightingCompiledPass(material) {}

bool LightingPass::set_includeCasters(bool value) {
  if (_includeCasters == value) return value;
  _includeCasters = value;
  invalidateShaderProgram(true);
  return value;
}

CompiledPass::CompilerPtr LightingPass::createCompiler(const std::string& profile) {
  // Caps directional and point lights together. updateLights reads this limit, so counts made
  // before the compiler is created rest on the default of 3 from the header.
  _maxLights = profile == "baselineConstrained" ? 1 : 3;
  return std::make_shared<compilation::LightingShaderCompiler>(profile);
}

std::shared_ptr<lights::LightBase> LightingPass::set_excludedLight(const std::shared_ptr<lights::LightBase>& value) {
  if (value == _excludedLight) return value;
  _excludedLight = value;
  updateLights();
  return value;
}

template <class List>
int LightingPass::includedCasters(const List& casting) const {
  if (!_includeCasters) return 0;
  int n = static_cast<int>(casting.size());
  // Counted by match instead of taking one off, because the excluded light may not be in this
  // list, such as a point light while the directional casters are counted.
  if (_excludedLight)
    for (const auto& light : casting)
      if (light == _excludedLight) --n;
  return n;
}

// Writes up to `count` lights from `offset` into the batch list; returns
// how many it wrote.
template <class List, class Write>
int LightingPass::writeBatch(const List& first, const List& casting, unsigned offset, int count, Write write) const {
  // index counts the lights passed, written those used. With two lights in first, two in casting,
  // offset 1 and count 2, it skips first[0] and writes first[1] and casting[0]. The excluded light
  // is left out before it is counted, as in includedCasters, so offsets mean the same in both.
  int index = 0, written = 0;
  auto visit = [&](const auto& light) {
    if (written >= count) return;
    if (index++ >= static_cast<int>(offset)) {
      write(*light);
      ++written;
    }
  };
  for (const auto& light : first) visit(light);
  if (_includeCasters)
    for (const auto& light : casting)
      if (light != _excludedLight) visit(light);
  return written;
}

// The casting lights continue the non-casting list of their kind: one
// offset runs through both, so that the batches of a material light every
// light exactly once.
int LightingPass::calculateNumDirectionalLights(int numDirectionalLights) const {
  // With 2 non-casting and 2 included casting lights, offset 3 and a limit of 3, the total is 4
  // and one light remains for this batch.
  const int total = numDirectionalLights + (_lightPicker ? includedCasters(_lightPicker->get_castingDirectionalLights()) : 0);
  return std::min(remaining(total, _directionalLightsOffset), _maxLights);
}

int LightingPass::calculateNumPointLights(int numPointLights) const {
  const int total = numPointLights + (_lightPicker ? includedCasters(_lightPicker->get_castingPointLights()) : 0);
  // Point lights get only the room the directional ones leave: with a limit of 3 and 1 directional
  // light, at most 2. _numDirectionalLights therefore has to be up to date before this is called.
  return std::min(remaining(total, _pointLightsOffset), std::max(0, _maxLights - _numDirectionalLights));
}

int LightingPass::calculateNumProbes(int numLightProbes) const {
  int channels = 0;
  if (_specularLightSources & LightSources::PROBES) ++channels;
  if (_diffuseLightSources & LightSources::PROBES) ++channels;
  // Four probe textures are shared out between the channels in use: 4 probes for diffuse or
  // specular alone, 2 for both, and none when neither source includes probes, which also avoids
  // dividing by zero.
  const int capacity = channels == 0 ? 0 : 4 / channels;
  return std::min(remaining(numLightProbes, _lightProbesOffset), capacity);
}

void LightingPass::updateLights() {
  const int oldD = _numDirectionalLights, oldP = _numPointLights, oldR = _numLightProbes;
  if (!_lightPicker) {
    _numDirectionalLights = _numPointLights = _numLightProbes = 0;
  } else {
    // Directional lights come first because the point light count reads the new result.
    _numDirectionalLights = calculateNumDirectionalLights(_lightPicker->get_numDirectionalLights());
    _numPointLights = calculateNumPointLights(_lightPicker->get_numPointLights());
    _numLightProbes = calculateNumProbes(_lightPicker->get_numLightProbes());
  }
  // Only a change in the counts needs another program; a light that merely moves or changes colour
  // is covered by the constants.
  if (oldD != _numDirectionalLights || oldP != _numPointLights || oldR != _numLightProbes) invalidateShaderProgram(true);
}

void LightingPass::updateLightConstants() {
  auto& picker = rt::deref(_lightPicker);
  // Both cursors are passed by reference and run on from the directional to the point lights, so
  // this order fixes the layout. In scene space, 1 directional and 2 point lights take 12 + 8 + 8
  // = 28 fragment values from k and 2 * 4 = 8 vertex values from l.
  int l = _lightVertexConstantIndex;
  int k = _lightFragmentConstantIndex;
  auto& fd = (*_fragmentConstantData);

  // Directional lights: the non-casting list, then (when included) the
  // casting one, as one list from the pass's offset.
  {
    int written = writeBatch(picker.get_directionalLights(), picker.get_castingDirectionalLights(), _directionalLightsOffset,
                             _numDirectionalLights, [&](lights::DirectionalLight& light) { writeDirectionalLight(light, l, k); });
    const int per = _tangentSpace ? 8 : 12;
    // Fewer lights may be found than were counted when the lists have shrunk since updateLights.
    // Zero colours make the leftover entries add no light, and k still ends where the point lights
    // begin.
    for (; written < _numDirectionalLights; ++written)
      for (int j = 0; j < per; ++j) at(fd, k++) = 0;
  }
  {
    int written = writeBatch(picker.get_pointLights(), picker.get_castingPointLights(), _pointLightsOffset, _numPointLights,
                             [&](lights::PointLight& light) { writePointLight(light, l, k); });
    for (; written < _numPointLights; ++written)
      for (int j = 0; j < 8; ++j) at(fd, k++) = 0;
  }
}

bool LightingPass::usesProbesForSpecular() const {
  return _numLightProbes > 0 && (_specularLightSources & LightSources::PROBES) != 0;
}

bool LightingPass::usesProbesForDiffuse() const {
  return _numLightProbes > 0 && (_diffuseLightSources & LightSources::PROBES) != 0;
}

void LightingPass::updateProbes(const Stage3DProxyPtr& stage3DProxy) {
  auto& picker = rt::deref(_lightPicker);
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  const auto& probes = picker.get_lightProbes();
  const auto& weights = picker.get_lightProbeWeights();
  const bool addDiffuse = usesProbesForDiffuse();
  const bool addSpecular = _methodSetup->_specularMethod && usesProbesForSpecular();
  if (!addDiffuse && !addSpecular) return;
  // Limited again by the present list, which may be shorter than when the probes were counted, so
  // the indexing below stays within it.
  const int n = std::min(_numLightProbes, remaining(static_cast<int>(probes.size()), _lightProbesOffset));
  for (int i = 0; i < n; ++i) {
    const auto& probe = rt::deref(probes[_lightProbesOffset + static_cast<unsigned>(i)]);
    const auto ui = static_cast<std::size_t>(i);
    if (addDiffuse && ui < _lightProbeDiffuseIndices.size())
      context.setTextureAt(_lightProbeDiffuseIndices[ui], rt::deref(probe.get_diffuseMap()).getTextureForStage3D(stage3DProxy));
    if (addSpecular && ui < _lightProbeSpecularIndices.size())
      context.setTextureAt(_lightProbeSpecularIndices[ui],
                           rt::deref(probe.get_specularMap()).getTextureForStage3D(stage3DProxy));
  }
  for (int i = 0; i < n; ++i) {
    const std::size_t w = _lightProbesOffset + static_cast<std::size_t>(i);
    // Weights are indexed by the picker's full list, hence the offset, but stored from the batch's
    // first slot. A probe without a weight gets 0 instead of a read past the end.
    at((*_fragmentConstantData), _probeWeightsIndex + i) = w < weights.size() ? weights[w] : 0;
  }
}

QN_REGISTER_CLASS(LightingPass, "q3d.materials.passes.LightingPass", CompiledPass) {
  // Created by name, the pass ignores its arguments and has no owning material; get_material and
  // invalidateShaderProgram in MaterialPassBase both test for that.
  c.ctorFn([](rt::DynamicArgs) -> rt::ObjectPtr { return std::make_shared<LightingPass>(nullptr); }, 1);
  // The three offset setters only store their value; the light counts follow at the next
  // updateLights.
  c.prop("directionalLightsOffset", &LightingPass::get_directionalLightsOffset, &LightingPass::set_directionalLightsOffset);
  c.prop("pointLightsOffset", &LightingPass::get_pointLightsOffset, &LightingPass::set_pointLightsOffset);
  c.prop("lightProbesOffset", &LightingPass::get_lightProbesOffset, &LightingPass::set_lightProbesOffset);
  c.prop("includeCasters", &LightingPass::get_includeCasters, &LightingPass::set_includeCasters);
  c.prop("excludedLight", &LightingPass::get_excludedLight, &LightingPass::set_excludedLight);
  c.method("updateLights", &LightingPass::updateLights);
}

}  // namespace q3d::materials::passes
