#pragma once

#include "q3d/materials/methods/BasicSpecularMethod.h"

namespace q3d::materials::methods {

// A specular method that lets another add to the per-light and per-probe
// code of the specular method it wraps: the wrapped method writes all the
// code and uploads all the constants, with the composite's hook inside, and
// works in the composite's record. Its settings are the wrapped method's.
class CompositeSpecularMethod : public BasicSpecularMethod {
  QN_OBJECT(CompositeSpecularMethod)
 public:
  // A null base method is a new basic one.
  explicit CompositeSpecularMethod(ModulateMethod modulateMethod = nullptr, BasicSpecularMethodPtr baseMethod = nullptr);
  ~CompositeSpecularMethod() override;

  const BasicSpecularMethodPtr& get_baseMethod() const { return _baseMethod; }
  const LightingMethodBase* wrappedMethod() const override { return _baseMethod.get(); }
  // The new base method takes over the hook.
  BasicSpecularMethodPtr set_baseMethod(const BasicSpecularMethodPtr& value);

  void initVO(MethodVO& vo) override;
  void initConstants(MethodVO& vo) override;
  ShaderRegisterDataPtr set_sharedRegisters(const ShaderRegisterDataPtr& value) override;
  const std::vector<std::shared_ptr<passes::MaterialPassBase>>& get_passes() const override;
  void dispose() override;
  void reset() override;
  void cleanCompilationData() override;
  std::string getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  void deactivate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  std::string getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache) override;
  std::string getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDirReg,
                                      const ShaderRegisterElementPtr& lightColReg, ShaderRegisterCache& regCache) override;
  std::string getFragmentCodePerProbe(MethodVO& vo, const ShaderRegisterElementPtr& cubeMapReg, const std::string& weightRegister,
                                      ShaderRegisterCache& regCache) override;
  std::string getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                          const ShaderRegisterElementPtr& targetReg) override;

  double get_gloss() const override;
  double set_gloss(double value) override;
  double get_specular() const override;
  double set_specular(double value) override;
  unsigned get_specularColor() const override;
  unsigned set_specularColor(unsigned value) override;
  const std::shared_ptr<textures::Texture2DBase>& get_texture() const override;
  std::shared_ptr<textures::Texture2DBase> set_texture(const std::shared_ptr<textures::Texture2DBase>& value) override;
  ShaderRegisterElementPtr set_shadowRegister(const ShaderRegisterElementPtr& value) override;

 protected:
  BasicSpecularMethodPtr _baseMethod;
};

using CompositeSpecularMethodPtr = std::shared_ptr<CompositeSpecularMethod>;

}  // namespace q3d::materials::methods
