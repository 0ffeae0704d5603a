/*
 * Keeps one compiled program in step with the picker's lights, the shadow method's light and the
 * effect methods. updateLights counts the lights and invalidates the program when the counts or
 * the shadowed slots change; createCompiler records the slots it compiles for. On each activation
 * the camera position and view scale are stored, and updateLightConstants then uses them to write
 * the lights into the fragment constants. The light lists are walked in one fixed order
 * throughout, non-casting before casting, because a slot number is only meaningful in that order.
 */
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/materials/passes/ConstantData.h"
#include "q3d/materials/passes/PointLightFallOff.h"
#include "q3d/materials/passes/ViewScale.h"

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/LightSources.h"
#include "q3d/materials/compilation/SuperShaderCompiler.h"
#include "q3d/materials/lightpickers/LightPickerBase.h"
#include "q3d/materials/methods/BasicSpecularMethod.h"
#include "q3d/materials/methods/ColorTransformMethod.h"
#include "q3d/materials/methods/EffectMethodBase.h"
#include "q3d/materials/methods/MethodVOSet.h"
#include "q3d/materials/methods/ShadowMapMethodBase.h"
#include "q3d/materials/methods/ShaderMethodSetup.h"
#include "q3d/textures/CubeTextureBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::passes {

namespace {
using constants::at;
using constants::ScaledFallOff;
using constants::scaledFallOff;
}  // namespace

SuperShaderPass::SuperShaderPass(MaterialBase* material) : CompiledPass(material) { _needFragmentAnimation = true; }

// Casting lights count towards the light totals and the slots, so a real change invalidates the
// program. Setting the same value returns early and costs no rebuild.
bool SuperShaderPass::set_includeCasters(bool value) {
  if (_includeCasters == value) return value;
  _includeCasters = value;
  invalidateShaderProgram(true);
  return value;
}

bool SuperShaderPass::set_ignoreLights(bool value) {
  if (_ignoreLights == value) return value;
  _ignoreLights = value;
  invalidateShaderProgram(false);
  return value;
}

nme::geom::ColorTransformPtr SuperShaderPass::get_colorTransform() const {
  auto m = rt::deref(_methodSetup).get_colorTransformMethod();
  return m ? m->get_colorTransform() : nullptr;
}

// The method exists only while there is a transform: the first non-null value creates it, later
// ones reuse it, and null removes it, after which the getter returns null.
nme::geom::ColorTransformPtr SuperShaderPass::set_colorTransform(const nme::geom::ColorTransformPtr& value) {
  auto& s = rt::deref(_methodSetup);
  if (value) {
    if (!s.get_colorTransformMethod()) s.set_colorTransformMethod(std::make_shared<methods::ColorTransformMethod>());
    s.get_colorTransformMethod()->set_colorTransform(value);
  } else if (s.get_colorTransformMethod()) {
    s.set_colorTransformMethod(nullptr);
  }
  return value;
}

std::shared_ptr<methods::ColorTransformMethod> SuperShaderPass::get_colorTransformMethod() const {
  return rt::deref(_methodSetup).get_colorTransformMethod();
}
std::shared_ptr<methods::ColorTransformMethod> SuperShaderPass::set_colorTransformMethod(
    const std::shared_ptr<methods::ColorTransformMethod>& value) {
  rt::deref(_methodSetup).set_colorTransformMethod(value);
  return value;
}

int SuperShaderPass::get_numMethods() const { return rt::deref(_methodSetup).get_numMethods(); }
void SuperShaderPass::addMethod(const EffectPtr& method) { rt::deref(_methodSetup).addMethod(method); }
void SuperShaderPass::addMethodAt(const EffectPtr& method, int index) { rt::deref(_methodSetup).addMethodAt(method, index); }
bool SuperShaderPass::hasMethod(const EffectPtr& method) const { return rt::deref(_methodSetup).hasMethod(method); }
SuperShaderPass::EffectPtr SuperShaderPass::getMethodAt(int index) const {
  return rt::deref(_methodSetup).getMethodAt(index);
}
void SuperShaderPass::removeMethod(const EffectPtr& method) { rt::deref(_methodSetup).removeMethod(method); }

CompiledPass::CompilerPtr SuperShaderPass::createCompiler(const std::string& profile) {
  auto compiler = std::make_shared<compilation::SuperShaderCompiler>(profile);
  // Remembered so that updateLights and updateLightConstants can tell when the shadow's light has
  // left the slot compiled into the program.
  _shadowedSlots = shadowedSlots();
  compiler->set_shadowedDirectionalLight(_shadowedSlots.first);
  compiler->set_shadowedPointLight(_shadowedSlots.second);
  // A pass that ignores the lights is a multi-pass material's effects pass,
  // drawn over its light passes.
  compiler->set_shareInAlpha(_ignoreLights);
  return compiler;
}

// Finds the shadow's casting light by identity in both kinds of list. With two non-casting
// directional lights and the shadow's light first among the casting ones, the result is {2, -1};
// with casters excluded it is {-1, -1}. Without a shadow method, without a picker or when lights
// are ignored, both are -1.
std::pair<int, int> SuperShaderPass::shadowedSlots() const {
  const auto& shadow = shadowInProgram();
  if (!shadow || !_lightPicker || _ignoreLights) return {-1, -1};
  const auto light = shadow->get_castingLight();
  // The order of updateLightConstants: the non-casting list, then the casting one.
  auto slot = [&](const auto& first, const auto& casting) {
    // k runs on from the first list into the second, so a casting light's slot comes after every
    // non-casting one.
    int k = 0;
    for (const auto& l : first) {
      if (l == light) return k;
      ++k;
    }
    if (_includeCasters)
      for (const auto& l : casting) {
        if (l == light) return k;
        ++k;
      }
    return -1;
  };
  return {slot(_lightPicker->get_directionalLights(), _lightPicker->get_castingDirectionalLights()),
          slot(_lightPicker->get_pointLights(), _lightPicker->get_castingPointLights())};
}

void SuperShaderPass::updateLights() {
  CompiledPass::updateLights();
  // The counts stay at zero without a picker or when the pass ignores lights, which also turns off
  // the probe tests below.
  int point = 0, directional = 0, probes = 0;
  if (_lightPicker && !_ignoreLights) {
    point = _lightPicker->get_numPointLights();
    directional = _lightPicker->get_numDirectionalLights();
    probes = _lightPicker->get_numLightProbes();
    if (_includeCasters) {
      point += _lightPicker->get_numCastingPointLights();
      directional += _lightPicker->get_numCastingDirectionalLights();
    }
  }
  // Setting the same lights again (a script may do so every frame) leaves
  // the program as it is.
  if (point == _numPointLights && directional == _numDirectionalLights && probes == _numLightProbes &&
      shadowedSlots() == _shadowedSlots)
    return;
  // These counts fix the size of the constant blocks that updateLightConstants fills, so they
  // change only together with an invalidated program.
  _numPointLights = point;
  _numDirectionalLights = directional;
  _numLightProbes = probes;
  invalidateShaderProgram(true);
}

// Runs before the light constants are written: point lights are uploaded relative to the camera
// position and scale stored here.
void SuperShaderPass::activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  CompiledPass::activate(stage3DProxy, camera);
  auto& s = rt::deref(_methodSetup);
  if (s._colorTransformMethod) s._colorTransformMethod->activate(*s._colorTransformMethodVO, stage3DProxy);
  // The method list itself may be null, so it is tested before each walk here and in the functions
  // below.
  if (s._methods) for (const auto& set : *s._methods) set->method->activate(*set->data, stage3DProxy);
  // A negative index means there is no constant slot for the camera position, so nothing is
  // written.
  if (_cameraPositionIndex < 0) return;
  const auto& p = rt::deref(rt::deref(camera).get_scenePosition());
  _cameraX = p.x;
  _cameraY = p.y;
  _cameraZ = p.z;
  _viewScale = constants::viewDirectionScale(rt::deref(camera));
  at((*_vertexConstantData), _cameraPositionIndex) = p.x;
  at((*_vertexConstantData), _cameraPositionIndex + 1) = p.y;
  at((*_vertexConstantData), _cameraPositionIndex + 2) = p.z;
  // The scale travels in the fourth component, beside the position. For a lens of 20 to 3000 it is
  // 1 / sqrt(60000), about 0.0041.
  at((*_vertexConstantData), _cameraPositionIndex + 3) = _viewScale;
}

void SuperShaderPass::deactivate(const Stage3DProxyPtr& stage3DProxy) {
  CompiledPass::deactivate(stage3DProxy);
  auto& s = rt::deref(_methodSetup);
  if (s._colorTransformMethod) s._colorTransformMethod->deactivate(*s._colorTransformMethodVO, stage3DProxy);
  if (s._methods) for (const auto& set : *s._methods) set->method->deactivate(*set->data, stage3DProxy);
}

void SuperShaderPass::addPassesFromMethods() {
  CompiledPass::addPassesFromMethods();
  auto& s = *_methodSetup;
  if (s._colorTransformMethod) addPasses(s._colorTransformMethod->get_passes());
  if (s._methods) for (const auto& set : *s._methods) addPasses(set->method->get_passes());
}

// Lets each method write its starting constants through its own data object, the same one that
// activate and deactivate hand it.
void SuperShaderPass::updateMethodConstants() {
  CompiledPass::updateMethodConstants();
  auto& s = *_methodSetup;
  if (s._colorTransformMethod) s._colorTransformMethod->initConstants(*s._colorTransformMethodVO);
  if (s._methods) for (const auto& set : *s._methods) set->method->initConstants(*set->data);
}

// Writes twelve values, or three registers, per light: all directional lights first, then all
// point lights. k is never reset between the two, so the directional block must fill its full
// compiled length for the point lights to land where the program reads them.
void SuperShaderPass::updateLightConstants() {
  auto& picker = rt::deref(_lightPicker);
  // The shadowed light moved to another slot without a change of counts
  // (the picker was given other lights): the next frame has a new program.
  if (shadowedSlots() != _shadowedSlots) invalidateShaderProgram(true);
  auto& d = (*_fragmentConstantData);
  // One pass reads the non-casting list, a second the casting list, matching the slot order of
  // shadowedSlots.
  const int types = _includeCasters ? 2 : 1;
  int k = _lightFragmentConstantIndex;
  int total = 0;
  for (int t = 0; t < types; ++t) {
    const auto& list = t == 0 ? picker.get_directionalLights() : picker.get_castingDirectionalLights();
    total += static_cast<int>(list.size());
    for (const auto& light : list) {
      const auto& dir = rt::deref(light->get_sceneDirection());
      // Ambient light has no register per light. It is summed over all lights, and this function
      // only adds to the totals without clearing them.
      _ambientLightR += light->_ambientR;
      _ambientLightG += light->_ambientG;
      _ambientLightB += light->_ambientB;
      // The direction is negated, so the uploaded vector points from the surface towards the
      // light.
      const double v[] = {-dir.x, -dir.y, -dir.z, 1, light->_diffuseR, light->_diffuseG, light->_diffuseB, 1,
                          light->_specularR, light->_specularG, light->_specularB, 1};
      for (double x : v) at(d, k++) = x;
    }
  }
  // Zeroes the slots of lights that are compiled in but no longer listed. With three compiled and
  // two present, i runs from 24 to 35 and clears the third light, so it adds nothing and k still
  // ends at the start of the point block.
  for (int i = total * 12; i < _numDirectionalLights * 12; ++i) at(d, k++) = 0;
  total = 0;
  for (int t = 0; t < types; ++t) {
    const auto& list = t == 0 ? picker.get_pointLights() : picker.get_castingPointLights();
    total += static_cast<int>(list.size());
    for (const auto& light : list) {
      const auto& p = rt::deref(light->get_scenePosition());
      _ambientLightR += light->_ambientR;
      _ambientLightG += light->_ambientG;
      _ambientLightB += light->_ambientB;
      const ScaledFallOff f = scaledFallOff(*light);
      const double s = _viewScale;
      // The offset from the camera is multiplied by s, and the fourth component is divided by it,
      // so the two cancel when multiplied. With s = 0.004, an offset of 500 is stored as 2, and 2
      // × f.scale / 0.004 equals 500 × f.scale. Changing one without the other would alter the
      // fall-off distance.
      const double v[] = {(p.x - _cameraX) * s, (p.y - _cameraY) * s, (p.z - _cameraZ) * s, f.scale / s,
                          light->_diffuseR, light->_diffuseG, light->_diffuseB, f.radius2,
                          light->_specularR, light->_specularG, light->_specularB, f.factor};
      for (double x : v) at(d, k++) = x;
    }
  }
  for (int i = total * 12; i < _numPointLights * 12; ++i) at(d, k++) = 0;
}

// Needs both a probe counted by the last updateLights and the probe bit in the specular light
// sources.
bool SuperShaderPass::usesProbesForSpecular() const {
  return _numLightProbes > 0 && (_specularLightSources & LightSources::PROBES) != 0;
}

bool SuperShaderPass::usesProbesForDiffuse() const {
  return _numLightProbes > 0 && (_diffuseLightSources & LightSources::PROBES) != 0;
}

// Binds the probes' cube maps to the samplers the program assigned and uploads the blend weights.
// Nothing is bound or written when neither the diffuse nor the specular part uses probes.
void SuperShaderPass::updateProbes(const Stage3DProxyPtr& stage3DProxy) {
  auto& picker = rt::deref(_lightPicker);
  const auto& probes = picker.get_lightProbes();
  const auto& weights = picker.get_lightProbeWeights();
  const bool addDiff = usesProbesForDiffuse();
  // The specular maps also need a specular method; without one they are left unbound even if the
  // light sources ask for probes.
  const bool addSpec = _methodSetup->_specularMethod && usesProbesForSpecular();
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  if (!addDiff && !addSpec) return;
  // Probes beyond the sampler index lists are skipped, as the program has no sampler for them.
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const auto& probe = rt::deref(probes[i]);
    if (addDiff && i < _lightProbeDiffuseIndices.size())
      context.setTextureAt(_lightProbeDiffuseIndices[i], rt::deref(probe.get_diffuseMap()).getTextureForStage3D(stage3DProxy));
    if (addSpec && i < _lightProbeSpecularIndices.size())
      context.setTextureAt(_lightProbeSpecularIndices[i],
                           rt::deref(probe.get_specularMap()).getTextureForStage3D(stage3DProxy));
  }
  // One register of four weights is always filled, so no old weight survives: weights of 0.7 and
  // 0.3 become 0.7, 0.3, 0, 0. Weights past the fourth are not uploaded.
  for (int i = 0; i < 4; ++i)
    at((*_fragmentConstantData), _probeWeightsIndex + i) = i < static_cast<int>(weights.size()) ? weights[static_cast<std::size_t>(i)] : 0;
}

QN_REGISTER_CLASS(SuperShaderPass, "q3d.materials.passes.SuperShaderPass", CompiledPass) {
  // A pass constructed by class name ignores its arguments and starts with no material.
  c.ctorFn([](rt::DynamicArgs) -> rt::ObjectPtr { return std::make_shared<SuperShaderPass>(nullptr); }, 1);
  c.prop("includeCasters", &SuperShaderPass::get_includeCasters, &SuperShaderPass::set_includeCasters);
  c.prop("ignoreLights", &SuperShaderPass::get_ignoreLights, &SuperShaderPass::set_ignoreLights);
  c.prop("colorTransform", &SuperShaderPass::get_colorTransform, &SuperShaderPass::set_colorTransform);
  c.prop("numMethods", &SuperShaderPass::get_numMethods);
}

}  // namespace q3d::materials::passes
