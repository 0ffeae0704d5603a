#pragma once

#include "q3d/materials/methods/BasicDiffuseMethod.h"

namespace q3d::materials::methods {

// Terrain albedo: the diffuse texture tiled over the surface, with up to
// four tiled splat layers mixed over it, each by one channel (red, green,
// blue, alpha in turn) of a blending texture that covers the terrain once.
class TerrainDiffuseMethod : public BasicDiffuseMethod {
  QN_OBJECT(TerrainDiffuseMethod)
 public:
  using TexturePtr = std::shared_ptr<textures::Texture2DBase>;
  // tileData: tiling of the base texture, then of each layer; null gives 1
  // and 50. Read again at every compilation.
  TerrainDiffuseMethod(std::vector<TexturePtr> splatTextures, TexturePtr blendingTexture,
                       std::shared_ptr<std::vector<double>> tileData = nullptr);

  void initConstants(MethodVO& vo) override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  std::string getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                          const ShaderRegisterElementPtr& targetReg) override;
  // The terrain has no alpha test: a threshold above 0 is refused.
  double set_alphaThreshold(double value) override;

  // A sampling line that always repeats.
  std::string getSplatSampleCode(MethodVO& vo, const ShaderRegisterElementPtr& targetReg, const ShaderRegisterElementPtr& inputReg,
                                 const textures::TextureProxyBase& texture, const ShaderRegisterElementPtr& uvReg = nullptr);

 private:
  TexturePtr _blendingTexture;
  std::vector<TexturePtr> _splats;
  int _numSplattingLayers = 0;
  std::shared_ptr<std::vector<double>> _tileData;
};

}  // namespace q3d::materials::methods
