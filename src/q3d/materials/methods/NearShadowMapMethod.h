#pragma once

#include <optional>

#include "q3d/materials/methods/SimpleShadowMapMethodBase.h"

namespace q3d::lights::shadowmaps {
class NearDirectionalShadowMapper;
}

namespace q3d::materials::methods {

// Wraps another shadow method and fades its shadows out over the last
// fadeRatio of the depth range that the light's near shadow mapper covers.
// The wrapped method writes the shadow term and owns the constants and the
// depth map, in this method's record; this method adds one constant
// (distance where the fade starts, 1 / its length, −, 1).
class NearShadowMapMethod : public SimpleShadowMapMethodBase {
  QN_OBJECT(NearShadowMapMethod)
 public:
  // The base method's light must have a NearDirectionalShadowMapper.
  explicit NearShadowMapMethod(const SimpleShadowMapMethodBasePtr& baseMethod, std::optional<double> fadeRatio = std::nullopt);
  ~NearShadowMapMethod() override;

  const SimpleShadowMapMethodBasePtr& get_baseMethod() const { return _baseMethod; }
  SimpleShadowMapMethodBasePtr set_baseMethod(const SimpleShadowMapMethodBasePtr& value);
  double get_fadeRatio() const { return _fadeRatio; }
  double set_fadeRatio(double value) { return _fadeRatio = value; }

  double get_alpha() const override { return _baseMethod->get_alpha(); }
  double set_alpha(double value) override { return _baseMethod->set_alpha(value); }
  double get_epsilon() const override { return _baseMethod->get_epsilon(); }
  double set_epsilon(double value) override { return _baseMethod->set_epsilon(value); }

  void initVO(MethodVO& vo) override;
  bool canSpareConstants() const override;
  void initConstants(MethodVO& vo) override;
  ShaderRegisterDataPtr set_sharedRegisters(const ShaderRegisterDataPtr& value) override;
  void dispose() override;
  void reset() override;
  void cleanCompilationData() override;
  std::string getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) override;
  std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  void setRenderState(MethodVO& vo, core::base::IRenderable* renderable, const core::managers::Stage3DProxyPtr& stage3DProxy,
                      const std::shared_ptr<cameras::Camera3D>& camera) override;
  void deactivate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;

 private:
  SimpleShadowMapMethodBasePtr _baseMethod;
  double _fadeRatio = 0.1;
  std::shared_ptr<lights::shadowmaps::NearDirectionalShadowMapper> _nearShadowMapper;
};

using NearShadowMapMethodPtr = std::shared_ptr<NearShadowMapMethod>;

}  // namespace q3d::materials::methods
