#include "q3d/materials/passes/ShadowCasterPass.h"
#include "q3d/materials/passes/ConstantData.h"
#include "q3d/materials/passes/PointLightFallOff.h"
#include "q3d/materials/passes/ViewScale.h"

#include "nme/errors/Error.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/compilation/LightingShaderCompiler.h"
#include "q3d/materials/lightpickers/LightPickerBase.h"
#include "q3d/materials/passes/LightingPass.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::passes {

namespace {
using constants::at;
using constants::ScaledFallOff;
using constants::scaledFallOff;
}  // namespace

ShadowCasterPass::ShadowCasterPass(MaterialBase* material) : CompiledPass(material) {}

CompiledPass::CompilerPtr ShadowCasterPass::createCompiler(const std::string& profile) {
  return std::make_shared<compilation::LightingShaderCompiler>(profile);
}

void ShadowCasterPass::updateShaderProperties() {
  CompiledPass::updateShaderProperties();
  _tangentSpace = std::static_pointer_cast<compilation::LightingShaderCompiler>(_compiler)->get_tangentSpace();
}

void ShadowCasterPass::updateRegisterIndices() {
  CompiledPass::updateRegisterIndices();
  _lightVertexConstantIndex =
      std::static_pointer_cast<compilation::LightingShaderCompiler>(_compiler)->get_lightVertexConstantIndex();
}

void ShadowCasterPass::updateLights() {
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

void ShadowCasterPass::activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  CompiledPass::activate(stage3DProxy, camera);
  if (!_tangentSpace && _cameraPositionIndex >= 0) {
    const auto& p = rt::deref(rt::deref(camera).get_scenePosition());
    at((*_vertexConstantData), _cameraPositionIndex) = p.x;
    at((*_vertexConstantData), _cameraPositionIndex + 1) = p.y;
    at((*_vertexConstantData), _cameraPositionIndex + 2) = p.z;
    at((*_vertexConstantData), _cameraPositionIndex + 3) = constants::viewDirectionScale(rt::deref(camera));
  }
}

void ShadowCasterPass::render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                              const Camera3DPtr& camera, const nme::geom::Matrix3DPtr& viewProjection) {
  auto& r = rt::deref(renderable);
  if (_inverseSceneMatrix.size() < 16) _inverseSceneMatrix.resize(16);
  rt::deref(r.get_inverseSceneTransform()).copyRawDataTo(_inverseSceneMatrix, 0, false);
  if (_tangentSpace && _cameraPositionIndex >= 0) {
    const auto& p = rt::deref(rt::deref(camera).get_scenePosition());
    writeObjectSpacePoint(_inverseSceneMatrix, p.x, p.y, p.z, (*_vertexConstantData), _cameraPositionIndex);
    at((*_vertexConstantData), _cameraPositionIndex + 3) =
        constants::objectViewDirectionScale(constants::viewDirectionScale(rt::deref(camera)), _inverseSceneMatrix);
  }
  CompiledPass::render(renderable, stage3DProxy, camera, viewProjection);
}

void ShadowCasterPass::updateLightConstants() {
  auto& picker = rt::deref(_lightPicker);
  int l = _lightVertexConstantIndex;
  int k = _lightFragmentConstantIndex;
  auto& vd = (*_vertexConstantData);
  auto& fd = (*_fragmentConstantData);
  const auto& m = _inverseSceneMatrix;
  if (_numDirectionalLights >= 1) {
    const auto& list = picker.get_castingDirectionalLights();
    if (list.empty()) return;
    const auto& light = list.front();
    const auto& d = rt::deref(light->get_sceneDirection());
    if (_tangentSpace) {
      writeObjectSpaceDirection(m, -d.x, -d.y, -d.z, vd, l);
      at(vd, l + 3) = 1;
    } else {
      at(fd, k++) = -d.x;
      at(fd, k++) = -d.y;
      at(fd, k++) = -d.z;
      at(fd, k++) = 1;
    }
    const double v[] = {light->_diffuseR, light->_diffuseG, light->_diffuseB, 1,
                        light->_specularR, light->_specularG, light->_specularB, 1};
    for (double x : v) at(fd, k++) = x;
    _ambientLightR += light->_ambientR;
    _ambientLightG += light->_ambientG;
    _ambientLightB += light->_ambientB;
  } else if (_numPointLights >= 1) {
    const auto& list = picker.get_castingPointLights();
    if (list.empty()) return;
    const auto& light = list.front();
    const auto& p = rt::deref(light->get_scenePosition());
    if (_tangentSpace) {
      writeObjectSpacePoint(m, p.x, p.y, p.z, vd, l);
    } else {
      at(vd, l) = p.x;
      at(vd, l + 1) = p.y;
      at(vd, l + 2) = p.z;
    }
    const ScaledFallOff f = scaledFallOff(*light);
    at(vd, l + 3) = f.scale;
    const double v[] = {light->_diffuseR, light->_diffuseG, light->_diffuseB, f.radius2,
                        light->_specularR, light->_specularG, light->_specularB, f.factor};
    for (double x : v) at(fd, k++) = x;
    _ambientLightR += light->_ambientR;
    _ambientLightG += light->_ambientG;
    _ambientLightB += light->_ambientB;
  }
}

QN_REGISTER_CLASS(ShadowCasterPass, "q3d.materials.passes.ShadowCasterPass", CompiledPass) {
  c.ctorFn([](rt::DynamicArgs) -> rt::ObjectPtr { return std::make_shared<ShadowCasterPass>(nullptr); }, 1);
  c.method("updateLights", &ShadowCasterPass::updateLights);
}

}  // namespace q3d::materials::passes
