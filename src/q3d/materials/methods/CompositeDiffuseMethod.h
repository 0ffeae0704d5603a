#pragma once

#include "q3d/materials/methods/BasicDiffuseMethod.h"

namespace q3d::materials::methods {

// A diffuse method that lets another add to the per-light and per-probe code
// of the diffuse method it wraps: the wrapped method writes all the code and
// uploads all the constants, with the composite's hook inside, and works in
// the composite's record. Its settings are the wrapped method's.
class CompositeDiffuseMethod : public BasicDiffuseMethod {
  QN_OBJECT(CompositeDiffuseMethod)
 public:
  // A null base method is a new basic one.
  explicit CompositeDiffuseMethod(ModulateMethod modulateMethod = nullptr, BasicDiffuseMethodPtr baseMethod = nullptr);
  ~CompositeDiffuseMethod() override;

  const BasicDiffuseMethodPtr& get_baseMethod() const { return _baseMethod; }
  const LightingMethodBase* wrappedMethod() const override { return _baseMethod.get(); }
  // The new base method takes over the hook.
  BasicDiffuseMethodPtr set_baseMethod(const BasicDiffuseMethodPtr& value);

  void initVO(MethodVO& vo) override;
  void initConstants(MethodVO& vo) override;
  ShaderRegisterDataPtr set_sharedRegisters(const ShaderRegisterDataPtr& value) override;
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

  double get_diffuseAlpha() const override;
  double set_diffuseAlpha(double value) override;
  unsigned get_diffuseColor() const override;
  unsigned set_diffuseColor(unsigned value) override;
  const std::shared_ptr<textures::Texture2DBase>& get_texture() const override;
  std::shared_ptr<textures::Texture2DBase> set_texture(const std::shared_ptr<textures::Texture2DBase>& value) override;
  double get_alphaThreshold() const override;
  double set_alphaThreshold(double value) override;
  bool get_useAmbientTexture() const override;
  bool set_useAmbientTexture(bool value) override;
  ShaderRegisterElementPtr set_shadowRegister(const ShaderRegisterElementPtr& value) override;

 protected:
  BasicDiffuseMethodPtr _baseMethod;
};

using CompositeDiffuseMethodPtr = std::shared_ptr<CompositeDiffuseMethod>;

}  // namespace q3d::materials::methods
