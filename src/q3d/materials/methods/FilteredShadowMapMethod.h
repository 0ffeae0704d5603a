#pragma once

#include "q3d/materials/methods/SimpleShadowMapMethodBase.h"

namespace q3d::lights {
class DirectionalLight;
}

namespace q3d::materials::methods {

// Bilinear percentage-closer filtering of a directional light's depth map:
// the four texels around the coordinate, compared one by one and blended
// by the coordinate's position between them.
//
// Constants after the decoding and bias registers: (−, size, 1 / size, −),
// the map size in texels as it was when the program was built.
class FilteredShadowMapMethod : public SimpleShadowMapMethodBase {
  QN_OBJECT(FilteredShadowMapMethod)
 public:
  explicit FilteredShadowMapMethod(const std::shared_ptr<lights::DirectionalLight>& castingLight);

  void initVO(MethodVO& vo) override;
  void initConstants(MethodVO& vo) override;
  std::string getPlanarFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;
  // Moves coordReg around the four texels: the caller's coordinate is lost.
  std::string getCascadeFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& decodeReg,
                                     const ShaderRegisterElementPtr& depthMapReg, const ShaderRegisterElementPtr& coordReg,
                                     const ShaderRegisterElementPtr& targetReg) override;
  void activateForCascade(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
};

using FilteredShadowMapMethodPtr = std::shared_ptr<FilteredShadowMapMethod>;

}  // namespace q3d::materials::methods
