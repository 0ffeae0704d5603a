/*
 * Keeps the pass set up for at most one shadow-casting light, either point or directional.
 * updateLights settles which kind it is and invalidates the program when that changes;
 * updateLightConstants relies on those counts to write the light's data.
 */
#include "q3d/materials/passes/ShadowCasterPass.h"

#include "nme/errors/Error.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/compilation/LightingShaderCompiler.h"
#include "q3d/materials/lightpickers/LightPickerBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::passes {

ShadowCasterPass::ShadowCasterPass(MaterialBase* material) : LightingCompiledPass(material) {}

CompiledPass::CompilerPtr ShadowCasterPass::createCompiler(const std::string& profile) {
  return std::make_shared<compilation::LightingShaderCompiler>(profile);
}

void ShadowCasterPass::updateLights() {
  // Counts are cut to 0 or 1, so three casting directional lights still give 1. No picker or no
  // casting light gives 0 and raises nothing; one of each kind raises the error before the stored
  // counts change.
  const int point = _lightPicker && _lightPicker->get_numCastingPointLights() > 0 ? 1 : 0;
  const int directional = _lightPicker && _lightPicker->get_numCastingDirectionalLights() > 0 ? 1 : 0;
  _numLightProbes = 0;
  if (point + directional == 2)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Must have exactly one light!"));
  if (point != _numPointLights || directional != _numDirectionalLights) {
    _numPointLights = point;
    _numDirectionalLights = directional;
    invalidateShaderProgram(true);
  }
}

void ShadowCasterPass::updateLightConstants() {
  auto& picker = rt::deref(_lightPicker);
  int l = _lightVertexConstantIndex;
  int k = _lightFragmentConstantIndex;
  if (_numDirectionalLights >= 1) {
    const auto& list = picker.get_castingDirectionalLights();
    // The list may have emptied since the counts were taken, and front() on an empty list is
    // undefined.
    if (!list.empty()) writeDirectionalLight(*list.front(), l, k);
  } else if (_numPointLights >= 1) {
    const auto& list = picker.get_castingPointLights();
    if (!list.empty()) writePointLight(*list.front(), l, k);
  }
}

QN_REGISTER_CLASS(ShadowCasterPass, "q3d.materials.passes.ShadowCasterPass", CompiledPass) {
  c.ctorFn([](rt::DynamicArgs) -> rt::ObjectPtr { return std::make_shared<ShadowCasterPass>(nullptr); }, 1);
  c.method("updateLights", &ShadowCasterPass::updateLights);
}

}  // namespace q3d::materials::passes
