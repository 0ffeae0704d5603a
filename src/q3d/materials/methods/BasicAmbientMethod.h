#pragma once

#include "q3d/materials/methods/ShadingMethodBase.h"

namespace q3d::textures {
class Texture2DBase;
}

namespace q3d::materials::methods {

// The ambient term: a constant colour × strength × the lights' ambient
// light, or, with a texture, the texture's colour divided by its alpha.
class BasicAmbientMethod : public ShadingMethodBase {
  QN_OBJECT(BasicAmbientMethod)
 public:
  void initVO(MethodVO& vo) override;
  void initConstants(MethodVO& vo) override;
  void cleanCompilationData() override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  void setRenderState(MethodVO& vo, core::base::IRenderable* renderable, const core::managers::Stage3DProxyPtr& stage3DProxy,
                      const std::shared_ptr<cameras::Camera3D>& camera) override;
  void copyFrom(const std::shared_ptr<ShadingMethodBase>& method) override;

  // The ambient code into targetReg (the shaded target).
  std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg);
  void updateAmbient();

  double get_ambient() const { return _ambient; }
  double set_ambient(double value) { return _ambient = value; }
  unsigned get_ambientColor() const { return _ambientColor; }
  unsigned set_ambientColor(unsigned value) { return _ambientColor = value; }
  const std::shared_ptr<textures::Texture2DBase>& get_texture() const { return _texture; }
  std::shared_ptr<textures::Texture2DBase> set_texture(const std::shared_ptr<textures::Texture2DBase>& value);

  // Written by the pass from its lights before each setRenderState.
  double _lightAmbientR = 0, _lightAmbientG = 0, _lightAmbientB = 0;
  double _ambientR = 0, _ambientG = 0, _ambientB = 0;

 private:
  bool _useTexture = false;
  std::shared_ptr<textures::Texture2DBase> _texture;
  ShaderRegisterElementPtr _ambientInputRegister;
  unsigned _ambientColor = 0xffffff;
  double _ambient = 1;
};

using BasicAmbientMethodPtr = std::shared_ptr<BasicAmbientMethod>;

}  // namespace q3d::materials::methods
