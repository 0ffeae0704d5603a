#pragma once

#include "q3d/core/math/PoissonLookup.h"
#include "q3d/materials/methods/SimpleShadowMapMethodBase.h"

namespace q3d::textures {
class BitmapTexture;
}

namespace q3d::lights {
class DirectionalLight;
}

namespace q3d::materials::methods {

// Percentage-closer filtering of a directional light's depth map over a
// Poisson disc of numSamples points (1 to 32), range texels across.
//
// Constants after the decoding and bias registers (whose z holds 1/n): the
// offsets of the n samples, two a register. Where a program cannot hold
// them (a record marked spareConstants) they are read from a texture of two
// texels a sample, each coordinate in 16 bits, at high precision: then the
// bias register holds (1/n, bias, the first texel's u and v) and one more
// register the texels' decoding scale and step, whatever the count.
//
// A cascade's sample loop keeps its own layout: (1/n, 0, offset 0) and the
// offsets of samples 1 to n − 1.
class SoftShadowMapMethod : public SimpleShadowMapMethodBase {
  QN_OBJECT(SoftShadowMapMethod)
 public:
  // The defaults, which the binding states by these names too.
  static constexpr int DEFAULT_NUM_SAMPLES = 5;
  static constexpr double DEFAULT_RANGE = 1;

  explicit SoftShadowMapMethod(const std::shared_ptr<lights::DirectionalLight>& castingLight,
                               int numSamples = DEFAULT_NUM_SAMPLES, double range = DEFAULT_RANGE);

  int get_numSamples() const { return _numSamples; }
  // Clamps into 1..32 and always rebuilds the program; returns `value`.
  int set_numSamples(int value);
  double get_range() const { return _range; }
  double set_range(double value) { return _range = value; }

  void initVO(MethodVO& vo) override;
  bool canSpareConstants() const override { return true; }
  void initConstants(MethodVO& vo) override;
  void dispose() override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  std::string getPlanarFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg) override;
  std::string getCascadeFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& decodeReg,
                                     const ShaderRegisterElementPtr& depthMapReg, const ShaderRegisterElementPtr& coordReg,
                                     const ShaderRegisterElementPtr& targetReg) override;
  void activateForCascade(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;

  // The sample loop; dataReg holds 1/n, 0 and the first offset.
  std::string getSampleCode(ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& depthMapReg,
                            const ShaderRegisterElementPtr& decodeReg, const ShaderRegisterElementPtr& targetReg,
                            const ShaderRegisterElementPtr& dataReg);
  // One further sample at uvReg, added to targetReg.w.
  std::string addSample(const ShaderRegisterElementPtr& uvReg, const ShaderRegisterElementPtr& depthMapReg,
                        const ShaderRegisterElementPtr& decodeReg, const ShaderRegisterElementPtr& targetReg, ShaderRegisterCache& regCache);

 private:
  void setSamples(int value);
  std::string getTexturedSampleCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& map,
                                    const ShaderRegisterElementPtr& decode, const ShaderRegisterElementPtr& data,
                                    const ShaderRegisterElementPtr& target);
  // The offsets as texels (made on first need).
  const std::shared_ptr<textures::BitmapTexture>& offsetsTexture();
  // The offsets times `scale` from element `at` of the record's fragment data.
  void putOffsets(MethodVO& vo, int at, double scale) const;

  double _range = 1;
  int _numSamples = 5;
  core::math::PoissonLookup::List _offsets;
  std::shared_ptr<textures::BitmapTexture> _offsetsTexture;
};

using SoftShadowMapMethodPtr = std::shared_ptr<SoftShadowMapMethod>;

}  // namespace q3d::materials::methods
