#pragma once

#include "q3d/lights/LightBase.h"

namespace q3d::lights {

// A light that shines from its position in all directions, at full strength
// within its radius and fading out to nothing at its fall-off distance.
// Its bounds are the sphere of the fall-off distance round its origin.
class PointLight : public LightBase {
  QN_OBJECT(PointLight)
 public:
  PointLight();

  double get_radius() const { return _radius; }
  double set_radius(double value);
  double get_fallOff() const { return _fallOff; }
  double set_fallOff(double value);
  // 1 / (fallOff² − radius²), what the shaders fade by; finite also when
  // the two distances meet.
  double fallOffFactor() const { return _fallOffFactor; }

  ShadowMapperPtr createShadowMapper() override;
  // A perspective projection from the light towards the renderable's
  // origin that takes in its whole bounds; the light itself is not turned.
  nme::geom::Matrix3DPtr getObjectProjectionMatrix(core::base::IRenderable* renderable,
                                                   const nme::geom::Matrix3DPtr& target = nullptr) override;

  double _radius = 90000;
  double _fallOff = 100000;
  double _fallOffFactor;

 protected:
  core::partition::EntityNodePtr createEntityPartitionNode() override;
  void updateBounds() override;

 private:
  void updateFallOffFactor();
};

using PointLightPtr = std::shared_ptr<PointLight>;

}  // namespace q3d::lights
