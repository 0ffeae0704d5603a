#pragma once

#include "nme/geom/Vector3D.h"
#include "q3d/lights/LightBase.h"

namespace q3d::lights {

// A light from one direction everywhere in the scene. The direction turns
// the light (its local z axis points along it); the scene direction is that
// axis in scene space, normalised, kept in step with the scene transform.
class DirectionalLight : public LightBase {
  QN_OBJECT(DirectionalLight)
 public:
  explicit DirectionalLight(double xDir = 0, double yDir = -1, double zDir = 1);

  const nme::geom::Vector3DPtr& get_direction() const { return _direction; }
  nme::geom::Vector3DPtr set_direction(const nme::geom::Vector3DPtr& value);
  const nme::geom::Vector3DPtr& get_sceneDirection();

  ShadowMapperPtr createShadowMapper() override;

  nme::geom::Vector3DPtr _direction;
  nme::geom::Vector3DPtr _tmpLookAt;
  nme::geom::Vector3DPtr _sceneDirection;

 protected:
  void updateSceneTransform() override;
};

using DirectionalLightPtr = std::shared_ptr<DirectionalLight>;

}  // namespace q3d::lights
