#pragma once

#include <memory>

#include "q3d/materials/methods/EffectMethodBase.h"
#include "q3d/textures/PlanarReflectionTexture.h"
#include "rt/Dynamic.h"

namespace q3d::materials::methods {

// Blends a planar reflection into the surface colour, for mirrors and
// water: the reflection texture holds the mirrored scene laid out like the
// view's image, so the method samples it at the fragment's own screen
// position, shifted sideways by the normal when `normalDisplacement` is
// above 0. Reflection texels less than half opaque discard the fragment.
class PlanarReflectionMethod : public EffectMethodBase {
  QN_OBJECT(PlanarReflectionMethod)
 public:
  using TexturePtr = textures::PlanarReflectionTexturePtr;

  // A null alpha blends fully.
  explicit PlanarReflectionMethod(const TexturePtr& texture = nullptr, const rt::Dynamic& alpha = rt::Dynamic());

  const TexturePtr& get_texture() const { return _texture; }
  TexturePtr set_texture(const TexturePtr& value) { return _texture = value; }
  double get_alpha() const { return _alpha; }
  double set_alpha(double value) { return _alpha = value; }
  double get_normalDisplacement() const { return _normalDisplacement; }
  double set_normalDisplacement(double value);

  void initVO(MethodVO& vo) override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;

  TexturePtr _texture;
  double _alpha = 1;
  double _normalDisplacement = 0;
};

using PlanarReflectionMethodPtr = std::shared_ptr<PlanarReflectionMethod>;

}  // namespace q3d::materials::methods
