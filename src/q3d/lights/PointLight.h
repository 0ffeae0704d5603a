#pragma once

#include "q3d/lights/LightBase.h"

namespace q3d::lights {

// A light that shines from its position in all directions, at full strength
// within its radius and fading out to nothing at its fall-off distance.
class PointLight : public LightBase {
  QN_OBJECT(PointLight)
 public:
  PointLight();

  double get_radius() const { return _radius; }
  double set_radius(double value);
  double get_fallOff() const { return _fallOff; }
  double set_fallOff(double value);
  // 1 / (fallOff² − radius²), what the shaders fade by.
  double fallOffFactor() const { return _fallOffFactor; }

  ShadowMapperPtr createShadowMapper() override;

  double _radius = 90000;
  double _fallOff = 100000;
  double _fallOffFactor;

 protected:
  void updateBounds() override;
};

using PointLightPtr = std::shared_ptr<PointLight>;

}  // namespace q3d::lights
