#include "q3d/materials/methods/HardShadowMapMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/LightBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

HardShadowMapMethod::HardShadowMapMethod(const std::shared_ptr<lights::LightBase>& castingLight)
    : SimpleShadowMapMethodBase(castingLight) {}

std::string HardShadowMapMethod::getPlanarFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                       const ShaderRegisterElementPtr& target) {
  const auto [map, decode, data] = claimMapRegisters(vo, regCache);
  auto depth = regCache.getFreeFragmentVectorTemp();
  const auto& coord = _depthMapCoordReg;
  return "tex " + depth + ", " + coord + ", " + map + " <2d, nearest, clamp>\n" + "dp4 " + depth + ".z, " + depth + ", " + decode +
         "                               \n" + "slt " + target + ".w, " + coord + ".z, " + depth + ".z               \n";
}

std::string HardShadowMapMethod::getPointFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                      const ShaderRegisterElementPtr& target) {
  const auto [map, decode, data] = claimMapRegisters(vo, regCache);
  auto light = regCache.getFreeFragmentConstant();
  auto depth = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(depth, 1);
  auto dir = regCache.getFreeFragmentVectorTemp();
  const auto& position = rt::deref(_sharedRegisters).globalPositionVarying;
  // light.w is 1 / (sqrt(2) fall-off): the vector is scaled before it is
  // squared, so that the square (the distance map's d² / 2f²) stays within
  // the fragment program's precision at any scene scale.
  std::string code = "sub " + dir + ", " + position + ", " + light + "   \n" + "mul " + dir + ".xyz, " + dir + ".xyz, " + light +
                     ".w                           \n" + "dp3 " + dir + ".w, " + dir + ".xyz, " + dir +
                     ".xyz                     \n" + "nrm " + dir + ".xyz, " + dir +
                     ".xyz                                         \n" + "tex " + depth + ", " + dir + ", " + map +
                     " <cube, nearest, clamp>\n" + "dp4 " + depth + ".z, " + depth + ", " + decode + "                   \n" + "add " +
                     target + ".w, " + dir + ".w, " + data + ".x                          \n" + "slt " + target + ".w, " + target +
                     ".w, " + depth + ".z                 \n";
  regCache.removeFragmentTempUsage(depth);
  return code;
}

std::string HardShadowMapMethod::getCascadeFragmentCode(MethodVO&, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& decode,
                                                        const ShaderRegisterElementPtr& map, const ShaderRegisterElementPtr& coord,
                                                        const ShaderRegisterElementPtr& target) {
  auto depth = regCache.getFreeFragmentVectorTemp();
  return "tex " + depth + ", " + coord + ", " + map + " <2d, nearest, clamp>   \n" + "dp4 " + depth + ".z, " + depth + ", " + decode +
         "                               \n" + "slt " + target + ".w, " + coord + ".z, " + depth + ".z                \n";
}

void HardShadowMapMethod::activateForCascade(MethodVO&, const core::managers::Stage3DProxyPtr&) {}

QN_REGISTER_CLASS(HardShadowMapMethod, "q3d.materials.methods.HardShadowMapMethod", SimpleShadowMapMethodBase) {
  c.ctor<std::shared_ptr<lights::LightBase>>();
}

}  // namespace q3d::materials::methods
