#pragma once

#include "q3d/materials/passes/MaterialPassBase.h"

namespace q3d::textures {
class Texture2DBase;
}

namespace q3d::materials::passes {

// Draws the squared distance from the camera, scaled into 0..1 by the far
// plane and packed into the four 8-bit colour channels: the cube shadow
// maps of point lights.
class DistanceMapPass : public MaterialPassBase {
  QN_OBJECT(DistanceMapPass)
 public:
  DistanceMapPass();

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

  bool alphaTested() const { return _alphaThreshold > 0 && _alphaMask != nullptr; }

  std::vector<double> _fragmentData;
  std::vector<double> _vertexData;

 protected:
  double _alphaThreshold = 0;
  std::shared_ptr<textures::Texture2DBase> _alphaMask;
  bool _builtWithAlphaTest = false;
};

}  // namespace q3d::materials::passes
