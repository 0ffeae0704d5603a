#pragma once

#include "q3d/materials/methods/LightingMethodBase.h"

namespace q3d::textures {
class Texture2DBase;
}

namespace q3d::materials::methods {

// The Lambert term: sums each light's colour × max(N·L, 0) (and each
// probe's cube-map colour along the normal), then combines the sum with
// the albedo (a texture, optionally cut off at an alpha threshold, or a
// constant colour) and the ambient value already in the target.
class BasicDiffuseMethod : public LightingMethodBase {
  QN_OBJECT(BasicDiffuseMethod)
  // A composite reads back the sum register of the method it wraps.
  friend class CompositeDiffuseMethod;

 public:
  virtual double get_diffuseAlpha() const { return _diffuseA; }
  virtual double set_diffuseAlpha(double value) { return _diffuseA = value; }
  virtual unsigned get_diffuseColor() const { return _diffuseColor; }
  virtual unsigned set_diffuseColor(unsigned value);
  virtual const std::shared_ptr<textures::Texture2DBase>& get_texture() const { return _texture; }
  virtual std::shared_ptr<textures::Texture2DBase> set_texture(const std::shared_ptr<textures::Texture2DBase>& value);
  virtual double get_alphaThreshold() const { return _alphaThreshold; }
  virtual double set_alphaThreshold(double value);
  ShaderRegisterElementPtr set_shadowRegister(const ShaderRegisterElementPtr& value) override { return _shadowRegister = value; }
  virtual bool get_useAmbientTexture() const { return _useAmbientTexture; }
  virtual bool set_useAmbientTexture(bool value);

  void initVO(MethodVO& vo) override;
  void dispose() override;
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

  std::string applyShadow(MethodVO& vo, ShaderRegisterCache& regCache);
  void updateDiffuse();
  // Makes the texture's GPU texture for the proxy now.
  void generateMip(const core::managers::Stage3DProxyPtr& stage3DProxy);

 protected:
  bool _useAmbientTexture = false;
  bool _useTexture = false;
  ShaderRegisterElementPtr _totalLightColorReg;
  ShaderRegisterElementPtr _diffuseInputRegister;
  std::shared_ptr<textures::Texture2DBase> _texture;
  unsigned _diffuseColor = 0xffffff;
  double _diffuseR = 1, _diffuseG = 1, _diffuseB = 1, _diffuseA = 1;
  ShaderRegisterElementPtr _shadowRegister;
  double _alphaThreshold = 0;
  bool _isFirstLight = false;
};

using BasicDiffuseMethodPtr = std::shared_ptr<BasicDiffuseMethod>;

}  // namespace q3d::materials::methods
