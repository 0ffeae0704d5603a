#include "q3d/materials/methods/SoftShadowMapMethod.h"

#include <algorithm>

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/DirectionalLight.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

SoftShadowMapMethod::SoftShadowMapMethod(const std::shared_ptr<lights::DirectionalLight>& castingLight, int numSamples, double range)
    : SimpleShadowMapMethodBase(castingLight) {
  setSamples(numSamples);
  _range = range;
}

void SoftShadowMapMethod::setSamples(int value) {
  _numSamples = std::clamp(value, 1, 32);
  // The lookup has no pattern for one sample: that sample sits at the centre.
  _offsets = _numSamples == 1 ? std::make_shared<std::vector<double>>(2, 0.0) : core::math::PoissonLookup::getDistribution(_numSamples);
  invalidateShaderProgram();
}

int SoftShadowMapMethod::set_numSamples(int value) {
  setSamples(value);
  return value;
}

void SoftShadowMapMethod::putOffsets(MethodVO& vo, int at, double scale) const {
  auto& data = rt::deref(vo.fragmentData);
  const auto& offsets = *_offsets;
  const auto end = static_cast<std::size_t>(at) + offsets.size();
  if (data.size() < end) data.resize(end, 0.0);
  for (std::size_t k = 0; k < offsets.size(); ++k) data[static_cast<std::size_t>(at) + k] = offsets[k] * scale;
}

void SoftShadowMapMethod::initConstants(MethodVO& vo) {
  SimpleShadowMapMethodBase::initConstants(vo);
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {1.0 / _numSamples, 0.0}, 8);
}

void SoftShadowMapMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  SimpleShadowMapMethodBase::activate(vo, stage3DProxy);
  putOffsets(vo, vo.fragmentConstantsIndex + 10, 0.5 * _range / depthMapSize());
}

std::string SoftShadowMapMethod::getPlanarFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                       const ShaderRegisterElementPtr& target) {
  const auto registers = claimMapRegisters(vo, regCache);
  auto samples = regCache.getFreeFragmentConstant();
  return getSampleCode(regCache, registers.map, registers.decode, target, samples);
}

std::string SoftShadowMapMethod::getSampleCode(ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& map,
                                               const ShaderRegisterElementPtr& decode, const ShaderRegisterElementPtr& target,
                                               const ShaderRegisterElementPtr& samples) {
  std::vector<std::string> offsets{samples + ".zw"};
  auto uv = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(uv, 1);
  auto depth = regCache.getFreeFragmentVectorTemp();
  if (_numSamples > 1) {
    for (int i = 0; i < _numSamples / 2; ++i) {
      auto reg = regCache.getFreeFragmentConstant();
      offsets.push_back(reg + ".xy");
      offsets.push_back(reg + ".zw");
    }
  }
  const auto& coord = _depthMapCoordReg;
  std::string code = "add " + uv + ", " + coord + ", " + samples + ".zwyy\n" + "tex " + depth + ", " + uv + ", " + map +
                     " <2d,nearest,clamp>\n" + "dp4 " + depth + ".z, " + depth + ", " + decode + "\n" + "slt " + target + ".w, " +
                     coord + ".z, " + depth + ".z\n";
  for (int t = 1; t < _numSamples; ++t) {
    code += "add " + uv + ".xy, " + coord + ".xy, " + offsets[static_cast<std::size_t>(t)] + "\n";
    code += addSample(uv, map, decode, target, regCache);
  }
  regCache.removeFragmentTempUsage(uv);
  return code + "mul " + target + ".w, " + target + ".w, " + samples + ".x\n";
}

std::string SoftShadowMapMethod::addSample(const ShaderRegisterElementPtr& uv, const ShaderRegisterElementPtr& map,
                                           const ShaderRegisterElementPtr& decode, const ShaderRegisterElementPtr& target,
                                           ShaderRegisterCache& regCache) {
  auto depth = regCache.getFreeFragmentVectorTemp();
  const auto& coord = _depthMapCoordReg;
  return "tex " + depth + ", " + uv + ", " + map + " <2d,nearest,clamp>\n" + "dp4 " + depth + ".z, " + depth + ", " + decode + "\n" +
         "slt " + uv + ".w, " + coord + ".z, " + depth + ".z\n" + "add " + target + ".w, " + target + ".w, " + uv + ".w\n";
}

std::string SoftShadowMapMethod::getCascadeFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& decode,
                                                        const ShaderRegisterElementPtr& map, const ShaderRegisterElementPtr& coord,
                                                        const ShaderRegisterElementPtr& target) {
  _depthMapCoordReg = coord;
  auto samples = regCache.getFreeFragmentConstant();
  vo.secondaryFragmentConstantsIndex = samples->get_index() * 4;
  return getSampleCode(regCache, map, decode, target, samples);
}

void SoftShadowMapMethod::activateForCascade(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  SimpleShadowMapMethodBase::activate(vo, stage3DProxy);
  const int c = vo.secondaryFragmentConstantsIndex;
  if (c < 0) return;
  putConstants(vo.fragmentData, c, {1.0 / _numSamples, 0.0});
  putOffsets(vo, c + 2, _range / depthMapSize());
}

QN_REGISTER_CLASS(SoftShadowMapMethod, "q3d.materials.methods.SoftShadowMapMethod", SimpleShadowMapMethodBase) {
  using M = SoftShadowMapMethod;
  c.ctor<std::shared_ptr<lights::DirectionalLight>, int, double>(M::DEFAULT_NUM_SAMPLES, M::DEFAULT_RANGE);
  c.prop("numSamples", &M::get_numSamples, &M::set_numSamples);
  c.prop("range", &M::get_range, &M::set_range);
  rt::bindMethod(c, "getSampleCode", &SoftShadowMapMethod::getSampleCode);
  rt::bindMethod(c, "addSample", &SoftShadowMapMethod::addSample);
}

}  // namespace q3d::materials::methods
