#pragma once

#include "q3d/materials/methods/SimpleShadowMapMethodBase.h"

namespace q3d::materials::methods {

// One unfiltered sample of the depth map a fragment: a shadow factor of
// exactly 0 or 1. Serves directional lights (2D depth map) and point lights
// (cube map of distances).
class HardShadowMapMethod : public SimpleShadowMapMethodBase {
  QN_OBJECT(HardShadowMapMethod)
 public:
  explicit HardShadowMapMethod(const std::shared_ptr<lights::LightBase>& castingLight);

  std::string getPlanarFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;
  std::string getPointFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;
  // Takes no constants and no sampler of its own.
  std::string getCascadeFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& decodeReg,
                                     const ShaderRegisterElementPtr& depthMapReg, const ShaderRegisterElementPtr& coordReg,
                                     const ShaderRegisterElementPtr& targetReg) override;
  void activateForCascade(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
};

using HardShadowMapMethodPtr = std::shared_ptr<HardShadowMapMethod>;

}  // namespace q3d::materials::methods
