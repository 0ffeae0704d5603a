#pragma once

#include "q3d/materials/methods/LightingMethodBase.h"

namespace q3d::textures {
class Texture2DBase;
}

namespace q3d::materials::methods {

// Blinn-Phong highlights: per light sat(N·H)^gloss × the light's specular
// colour, per probe the specular cube map along the reflected view vector;
// the sum × specular colour × strength is added to the shaded colour. An
// optional texture scales the strength (x) and the gloss (y).
class BasicSpecularMethod : public LightingMethodBase {
  QN_OBJECT(BasicSpecularMethod)
 public:
  virtual double get_gloss() const { return _gloss; }
  virtual double set_gloss(double value) { return _gloss = value; }
  virtual double get_specular() const { return _specular; }
  virtual double set_specular(double value);
  virtual const std::shared_ptr<textures::Texture2DBase>& get_texture() const { return _texture; }
  virtual std::shared_ptr<textures::Texture2DBase> set_texture(const std::shared_ptr<textures::Texture2DBase>& value);
  ShaderRegisterElementPtr set_shadowRegister(const ShaderRegisterElementPtr& value) override { return _shadowRegister = value; }
  virtual unsigned get_specularColor() const { return _specularColor; }
  virtual unsigned set_specularColor(unsigned value);
  void updateSpecular();

  void initVO(MethodVO& vo) override;
  void cleanCompilationData() override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  void copyFrom(const std::shared_ptr<ShadingMethodBase>& method) override;
  std::string getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache) override;
  std::string getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDirReg,
                                      const ShaderRegisterElementPtr& lightColReg, ShaderRegisterCache& regCache) override;
  std::string getFragmentCodePerProbe(MethodVO& vo, const ShaderRegisterElementPtr& cubeMapReg, const std::string& weightRegister,
                                      ShaderRegisterCache& regCache) override;
  std::string getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                          const ShaderRegisterElementPtr& targetReg) override;

 protected:
  // The working register of one light or probe: the sum itself for the first.
  ShaderRegisterElementPtr lightRegister(ShaderRegisterCache& regCache);
  std::string accumulate(const ShaderRegisterElementPtr& t, ShaderRegisterCache& regCache);
  // t.w = the light's intensity, sat(cosine) in t.w raised to the gloss,
  // attenuated, then the modulation hook.
  std::string glossCode(MethodVO& vo, const ShaderRegisterElementPtr& t, const ShaderRegisterElementPtr& lightDir,
                        ShaderRegisterCache& regCache);

  bool _useTexture = false;
  ShaderRegisterElementPtr _totalLightColorReg;
  ShaderRegisterElementPtr _specularTextureRegister;
  ShaderRegisterElementPtr _specularTexData;
  ShaderRegisterElementPtr _specularDataRegister;
  std::shared_ptr<textures::Texture2DBase> _texture;
  double _gloss = 50;
  double _specular = 1;
  unsigned _specularColor = 0xffffff;
  double _specularR = 1, _specularG = 1, _specularB = 1;
  ShaderRegisterElementPtr _shadowRegister;
  bool _isFirstLight = false;
};

using BasicSpecularMethodPtr = std::shared_ptr<BasicSpecularMethod>;

}  // namespace q3d::materials::methods
