#pragma once

#include "q3d/materials/methods/EffectMethodBase.h"

namespace q3d::textures {
class CubeTextureBase;
class Texture2DBase;
}

namespace q3d::materials::methods {

// Blends the reflection of a cube map, looked up along the view direction
// mirrored about the normal, into the shaded colour, by `alpha` and an
// optional mask texture. Environment texels with alpha below 0.5 discard
// the fragment.
class EnvMapMethod : public EffectMethodBase {
  QN_OBJECT(EnvMapMethod)
 public:
  static constexpr double DEFAULT_ALPHA = 1;  // the binding's default too

  explicit EnvMapMethod(std::shared_ptr<textures::CubeTextureBase> envMap, double alpha = DEFAULT_ALPHA);

  const std::shared_ptr<textures::CubeTextureBase>& get_envMap() const { return _cubeTexture; }
  std::shared_ptr<textures::CubeTextureBase> set_envMap(const std::shared_ptr<textures::CubeTextureBase>& value);
  double get_alpha() const { return _alpha; }
  double set_alpha(double value) { return _alpha = value; }
  const std::shared_ptr<textures::Texture2DBase>& get_mask() const { return _mask; }
  std::shared_ptr<textures::Texture2DBase> set_mask(const std::shared_ptr<textures::Texture2DBase>& value);

  void initVO(MethodVO& vo) override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;

 private:
  std::shared_ptr<textures::CubeTextureBase> _cubeTexture;
  double _alpha;
  std::shared_ptr<textures::Texture2DBase> _mask;
};

}  // namespace q3d::materials::methods
