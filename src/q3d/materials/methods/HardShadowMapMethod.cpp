/*
 * Writes the shader text for a single shadow comparison: sample the map, turn the texel into a
 * depth with a dot product against the decode constant, and let slt store 1 in target.w when the
 * fragment is nearer than that depth, else 0. The planar and point variants claim their registers
 * through claimMapRegisters, while the cascade variant works with the registers its caller hands
 * in.
 */
#include "q3d/materials/methods/HardShadowMapMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/LightBase.h"
#include "q3d/materials/compilation/ShaderRegisterData.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

HardShadowMapMethod::HardShadowMapMethod(const std::shared_ptr<lights::LightBase>& castingLight)
    : SimpleShadowMapMethodBase(castingLight) {}

// A fragment at depth 0.4 against a stored 0.6 gives 1 (lit), and one at 0.7 gives 0. Equal depths
// also give 0, because slt is a strict comparison. The decoded depth overwrites the sample's z,
// which is no longer needed by then.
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
  auto depth = regCache.getFreeFragmentVectorTemp();
  // With a fall-off f of 100, a fragment 50 away has the square 2500 / 20000 = 0.125. The min
  // comes before the add, so data.x shifts the capped distance too and is not swallowed by the
  // cap.
  const auto& coord = _depthMapCoordReg;
  // The coordinate is the vector from the light already scaled so that its
  // square is the distance map's d² / 2f². The map holds nothing beyond 1
  // (√2 × fall-off; where nothing was drawn it holds its cleared value,
  // above 1): a fragment farther off compares as at that range, lit unless
  // something nearer was drawn in its direction.
  const auto& one = rt::deref(_sharedRegisters).commons;
  return "tex " + depth + ", " + coord + ", " + map + " <cube, nearest, clamp>\n" + "dp4 " + depth + ".z, " + depth + ", " + decode +
         "\n" + "dp3 " + target + ".w, " + coord + ".xyz, " + coord + ".xyz\n" + "min " + target + ".w, " + target + ".w, " + one +
         ".w\n" + "add " + target + ".w, " + target + ".w, " + data + ".x\n" + "slt " + target + ".w, " + target + ".w, " + depth +
         ".z\n";
}

std::string HardShadowMapMethod::getCascadeFragmentCode(MethodVO&, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& decode,
                                                        const ShaderRegisterElementPtr& map, const ShaderRegisterElementPtr& coord,
                                                        const ShaderRegisterElementPtr& target) {
  // The temporary is the one register claimed here; the comparison is the planar one.
  auto depth = regCache.getFreeFragmentVectorTemp();
  return "tex " + depth + ", " + coord + ", " + map + " <2d, nearest, clamp>   \n" + "dp4 " + depth + ".z, " + depth + ", " + decode +
         "                               \n" + "slt " + target + ".w, " + coord + ".z, " + depth + ".z                \n";
}

// Nothing to upload: the cascade code reads no constant beyond the decode register it is given.
void HardShadowMapMethod::activateForCascade(MethodVO&, const core::managers::Stage3DProxyPtr&) {}

QN_REGISTER_CLASS(HardShadowMapMethod, "q3d.materials.methods.HardShadowMapMethod", SimpleShadowMapMethodBase) {
  c.ctor<std::shared_ptr<lights::LightBase>>();
}

}  // namespace q3d::materials::methods
