#pragma once

#include "q3d/materials/passes/CompiledPass.h"

namespace q3d::materials::passes {

// Lights a multi-pass material's surface with the one light whose shadow
// its shadow method draws.
class ShadowCasterPass : public CompiledPass {
  QN_OBJECT(ShadowCasterPass)
 public:
  explicit ShadowCasterPass(MaterialBase* material);

  void render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
              const nme::geom::Matrix3DPtr& viewProjection) override;
  void activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) override;
  void updateLights() override;
  CompilerPtr createCompiler(const std::string& profile) override;
  void updateShaderProperties() override;
  void updateRegisterIndices() override;
  void updateLightConstants() override;
  void updateProbes(const Stage3DProxyPtr&) override {}
  bool usesProbes() const override { return false; }
  bool usesLights() const override { return true; }

 protected:
  bool _tangentSpace = false;
  int _lightVertexConstantIndex = 0;
  std::vector<double> _inverseSceneMatrix;
};

}  // namespace q3d::materials::passes
