#pragma once

#include "q3d/lights/LightBase.h"
#include "q3d/textures/CubeTextureBase.h"

namespace q3d::lights {

// An image-based light: a diffuse and a specular cube texture that the
// passes sample, weighted by the light pickers. It casts no shadows.
class LightProbe : public LightBase {
  QN_OBJECT(LightProbe)
 public:
  using CubePtr = textures::CubeTextureBasePtr;

  explicit LightProbe(const CubePtr& diffuseMap = nullptr, const CubePtr& specularMap = nullptr);

  const CubePtr& get_diffuseMap() const { return _diffuseMap; }
  CubePtr set_diffuseMap(const CubePtr& value) { return _diffuseMap = value; }
  const CubePtr& get_specularMap() const { return _specularMap; }
  CubePtr set_specularMap(const CubePtr& value) { return _specularMap = value; }

  nme::geom::Matrix3DPtr getObjectProjectionMatrix(core::base::IRenderable* renderable,
                                                   const nme::geom::Matrix3DPtr& target = nullptr) override;
  // A probe lights by its environment maps and has no shadow to cast: still
  // the abstract-method error, with that reason as its text.
  ShadowMapperPtr createShadowMapper() override;

  CubePtr _diffuseMap;
  CubePtr _specularMap;

 protected:
  core::partition::EntityNodePtr createEntityPartitionNode() override;
};

using LightProbePtr = std::shared_ptr<LightProbe>;

}  // namespace q3d::lights
