#pragma once

#include "q3d/materials/passes/MaterialPassBase.h"

namespace q3d::textures {
class Texture2DBase;
}

namespace q3d::materials::passes {

// Draws a renderable's depth packed into the four 8-bit colour channels
// (most significant digit in red), optionally discarding fragments whose
// alpha-mask alpha lies below a threshold.
class DepthMapPass : public MaterialPassBase {
  QN_OBJECT(DepthMapPass)
 public:
  DepthMapPass();

  double get_alphaThreshold() const { return _alphaThreshold; }
  double set_alphaThreshold(double value);
  const std::shared_ptr<textures::Texture2DBase>& get_alphaMask() const { return _alphaMask; }
  std::shared_ptr<textures::Texture2DBase> set_alphaMask(const std::shared_ptr<textures::Texture2DBase>& m) {
    return _alphaMask = m;
  }

  void render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
              const nme::geom::Matrix3DPtr& viewProjection) override;
  std::string getVertexCode() override;
  std::string getFragmentCode(const std::string& fragmentAnimatorCode) override;
  void activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) override;

  // The alpha test runs only with a threshold and a mask to test.
  bool alphaTested() const { return _alphaThreshold > 0 && _alphaMask != nullptr; }

  std::vector<double> _data;

 protected:
  double _alphaThreshold = 0;
  std::shared_ptr<textures::Texture2DBase> _alphaMask;
  bool _builtWithAlphaTest = false;
};

// The sampling flags of a 2D texture line from the pass's switches and the
// texture's format ("linear,miplinear,clamp", with "dxt1,"/"dxt5," for
// compressed formats).
std::string samplerFlags2D(bool smooth, bool mipmap, bool repeat, const textures::Texture2DBase* texture);

}  // namespace q3d::materials::passes
