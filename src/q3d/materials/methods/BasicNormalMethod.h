#pragma once

#include "q3d/materials/methods/ShadingMethodBase.h"

namespace q3d::textures {
class Texture2DBase;
}

namespace q3d::materials::methods {

// The normal source: without a map no code (the compiler interpolates the
// vertex normal); with a tangent-space normal map, the code that samples
// and decodes it.
class BasicNormalMethod : public ShadingMethodBase {
  QN_OBJECT(BasicNormalMethod)
 public:
  void initVO(MethodVO& vo) override;
  void dispose() override;
  void cleanCompilationData() override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  void copyFrom(const std::shared_ptr<ShadingMethodBase>& method) override;

  const std::shared_ptr<textures::Texture2DBase>& get_normalMap() const { return _texture; }
  virtual std::shared_ptr<textures::Texture2DBase> set_normalMap(const std::shared_ptr<textures::Texture2DBase>& value);
  // The decoded tangent-space normal into targetReg.
  virtual std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg);
  bool get_tangentSpace() const { return true; }
  bool get_hasOutput() const { return _useTexture; }

 protected:
  std::shared_ptr<textures::Texture2DBase> _texture;
  bool _useTexture = false;
  ShaderRegisterElementPtr _normalTextureRegister;
};

using BasicNormalMethodPtr = std::shared_ptr<BasicNormalMethod>;

}  // namespace q3d::materials::methods
