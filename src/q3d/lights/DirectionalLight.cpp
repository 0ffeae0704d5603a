#include "q3d/lights/DirectionalLight.h"

#include <cmath>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::lights {

DirectionalLight::DirectionalLight(double xDir, double yDir, double zDir) {
  _sceneHooks = true;
  set_direction(std::make_shared<nme::geom::Vector3D>(xDir, yDir, zDir, 0));
  _sceneDirection = std::make_shared<nme::geom::Vector3D>();
}

nme::geom::Vector3DPtr DirectionalLight::set_direction(const nme::geom::Vector3DPtr& value) {
  _direction = value;
  const nme::geom::Vector3D& d = rt::deref(value);
  if (!_tmpLookAt) _tmpLookAt = std::make_shared<nme::geom::Vector3D>();
  _tmpLookAt->x = get_x() + d.x;
  _tmpLookAt->y = get_y() + d.y;
  _tmpLookAt->z = get_z() + d.z;
  lookAt(_tmpLookAt);
  return value;
}

const nme::geom::Vector3DPtr& DirectionalLight::get_sceneDirection() {
  sceneMatrix();
  return _sceneDirection;
}

void DirectionalLight::updateSceneTransform() {
  ObjectContainer3D::updateSceneTransform();
  if (!_sceneDirection) return;  // still constructing
  const double* raw = _sceneM;
  nme::geom::Vector3D& s = *_sceneDirection;
  s.x = raw[8];
  s.y = raw[9];
  s.z = raw[10];
  s.w = raw[11];
  const double length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  if (length > 0) {
    s.x /= length;
    s.y /= length;
    s.z /= length;
  }
}

DirectionalLight::ShadowMapperPtr DirectionalLight::createShadowMapper() {
  return std::make_shared<shadowmaps::DirectionalShadowMapper>();
}

QN_REGISTER_CLASS(DirectionalLight, "q3d.lights.DirectionalLight", LightBase) {
  using T = DirectionalLight;
  c.ctor<double, double, double>(0.0, -1.0, 1.0);
  c.prop("direction", &T::get_direction, &T::set_direction);
  c.prop("sceneDirection", &T::get_sceneDirection);
  c.field("_direction", &T::_direction);
  c.field("_tmpLookAt", &T::_tmpLookAt);
  c.field("_sceneDirection", &T::_sceneDirection);
}

}  // namespace q3d::lights
