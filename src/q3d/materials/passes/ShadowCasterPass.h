#pragma once

#include "q3d/materials/passes/LightingPass.h"

namespace q3d::materials::passes {

// Lights a multi-pass material's surface with the one light whose shadow
// its shadow method draws.
class ShadowCasterPass : public LightingCompiledPass {
  QN_OBJECT(ShadowCasterPass)
 public:
  explicit ShadowCasterPass(MaterialBase* material);

  void updateLights() override;
  CompilerPtr createCompiler(const std::string& profile) override;
  void updateLightConstants() override;
  void updateProbes(const Stage3DProxyPtr&) override {}
  bool usesProbes() const override { return false; }
  bool usesLights() const override { return true; }
};

}  // namespace q3d::materials::passes
