#pragma once

#include "q3d/materials/methods/BasicNormalMethod.h"

namespace q3d::materials::methods {

// Water normals: the mean of two wave maps, each sampled at the UVs moved
// by its own offset. Whoever owns the material moves the offsets to make
// waves; they are constants, so moving them never rebuilds the program.
// Without a second map the first serves twice.
class SimpleWaterNormalMethod : public BasicNormalMethod {
  QN_OBJECT(SimpleWaterNormalMethod)
 public:
  using TexturePtr = std::shared_ptr<textures::Texture2DBase>;
  SimpleWaterNormalMethod(const TexturePtr& waveMap1 = nullptr, const TexturePtr& waveMap2 = nullptr);

  const TexturePtr& get_secondaryNormalMap() const { return _texture2; }
  // Rebuilds the program when the map sampled second changes its kind.
  TexturePtr set_secondaryNormalMap(const TexturePtr& value);
  double get_water1OffsetX() const { return _water1OffsetX; }
  double set_water1OffsetX(double v) { return _water1OffsetX = v; }
  double get_water1OffsetY() const { return _water1OffsetY; }
  double set_water1OffsetY(double v) { return _water1OffsetY = v; }
  double get_water2OffsetX() const { return _water2OffsetX; }
  double set_water2OffsetX(double v) { return _water2OffsetX = v; }
  double get_water2OffsetY() const { return _water2OffsetY; }
  double set_water2OffsetY(double v) { return _water2OffsetY = v; }

  void initVO(MethodVO& vo) override;
  void initConstants(MethodVO& vo) override;
  void dispose() override;
  void cleanCompilationData() override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  // A null map is ignored: the first map stays.
  TexturePtr set_normalMap(const TexturePtr& value) override;
  std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;

 protected:
  // The map sampled second: the first one when there is no second.
  const TexturePtr& secondMap() const { return _texture2 ? _texture2 : _texture; }

  TexturePtr _texture2;
  ShaderRegisterElementPtr _normalTextureRegister2;
  bool _useSecondNormalMap = false;
  double _water1OffsetX = 0, _water1OffsetY = 0, _water2OffsetX = 0, _water2OffsetY = 0;
};

}  // namespace q3d::materials::methods
