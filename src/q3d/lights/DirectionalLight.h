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
  // The default direction, which the binding states by these names too.
  static constexpr double DEFAULT_X_DIR = 0;
  static constexpr double DEFAULT_Y_DIR = -1;
  static constexpr double DEFAULT_Z_DIR = 1;

  explicit DirectionalLight(double xDir = DEFAULT_X_DIR, double yDir = DEFAULT_Y_DIR, double zDir = DEFAULT_Z_DIR);

  const nme::geom::Vector3DPtr& get_direction() const { return _direction; }
  nme::geom::Vector3DPtr set_direction(const nme::geom::Vector3DPtr& value);
  const nme::geom::Vector3DPtr& get_sceneDirection();

  ShadowMapperPtr createShadowMapper() override;
  // An orthographic projection along the light that fits the renderable's
  // bounds into x and y of −1..1 and z of 0..1.
  nme::geom::Matrix3DPtr getObjectProjectionMatrix(core::base::IRenderable* renderable,
                                                   const nme::geom::Matrix3DPtr& target = nullptr) override;

  nme::geom::Vector3DPtr _direction;
  nme::geom::Vector3DPtr _tmpLookAt;
  nme::geom::Vector3DPtr _sceneDirection;
  std::vector<double> _projAABBPoints;

 protected:
  void updateSceneTransform() override;
  core::partition::EntityNodePtr createEntityPartitionNode() override;
  void updateBounds() override {}
};

using DirectionalLightPtr = std::shared_ptr<DirectionalLight>;

}  // namespace q3d::lights
