/*
 * Turns a direction into a rotation of the light, and reads the scene-space direction back out of
 * the resulting scene matrix. Setting the direction aims the light through lookAt;
 * updateSceneTransform then rewrites the scene direction in place, so parents' rotations count
 * too. For object shadows it also builds a projection fitted to one renderable, from that
 * renderable's bounds seen in the light's space.
 */
#include "q3d/lights/DirectionalLight.h"

#include <cmath>
#include <limits>

#include "q3d/bounds/NullBounds.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/partition/LightNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/lights/shadowmaps/DirectionalShadowMapper.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::lights {

DirectionalLight::DirectionalLight(double xDir, double yDir, double zDir) {
  _sceneHooks = true;
  _bounds = std::make_shared<bounds::NullBounds>();
  _worldBounds = std::make_shared<bounds::NullBounds>();
  // This runs before _sceneDirection exists, which is why updateSceneTransform tests for null.
  set_direction(std::make_shared<nme::geom::Vector3D>(xDir, yDir, zDir, 0));
  _sceneDirection = std::make_shared<nme::geom::Vector3D>();
}

// Keeps the caller's vector itself, but aims the light only now: changing the vector's components
// later does not turn the light until it is set again.
nme::geom::Vector3DPtr DirectionalLight::set_direction(const nme::geom::Vector3DPtr& value) {
  _direction = value;
  const nme::geom::Vector3D& d = rt::deref(value);
  if (!_tmpLookAt) _tmpLookAt = std::make_shared<nme::geom::Vector3D>();
  // lookAt wants a point, not a direction, so the direction is added to the position: a light at
  // (5, 2, 0) with direction (0, -1, 1) looks at (5, 1, 1).
  _tmpLookAt->x = get_x() + d.x;
  _tmpLookAt->y = get_y() + d.y;
  _tmpLookAt->z = get_z() + d.z;
  lookAt(_tmpLookAt);
  return value;
}

const nme::geom::Vector3DPtr& DirectionalLight::get_sceneDirection() {
  // Called for its effect, not its result; the vector returned is the one that
  // updateSceneTransform writes into.
  sceneMatrix();
  return _sceneDirection;
}

void DirectionalLight::updateSceneTransform() {
  ObjectContainer3D::updateSceneTransform();
  if (!_sceneDirection) return;  // still constructing
  const double* raw = _sceneM;
  nme::geom::Vector3D& s = *_sceneDirection;
  // Elements 8 to 10 are the local z axis in scene space. Scale in the light or its parents
  // stretches that axis, so it is normalised below; a zero axis is left alone to avoid dividing by
  // zero.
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

core::partition::EntityNodePtr DirectionalLight::createEntityPartitionNode() {
  return std::make_shared<core::partition::DirectionalLightNode>(this);
}

nme::geom::Matrix3DPtr DirectionalLight::getObjectProjectionMatrix(core::base::IRenderable* renderable,
                                                                   const nme::geom::Matrix3DPtr& target) {
  auto& r = rt::deref(renderable);
  auto& bounds = rt::deref(rt::deref(r.get_sourceEntity()).get_bounds());
  auto m = std::make_shared<nme::geom::Matrix3D>();
  m->copyFrom(r.get_sceneTransform());
  // Appending applies the light's inverse after the renderable's transform, so m leads from the
  // renderable's own space to the light's.
  m->append(get_inverseSceneTransform());
  // Eight corners of three coordinates each; the loop below indexes all 24.
  _projAABBPoints.resize(24);
  m->transformVectors(bounds.get_aabbPoints(), _projAABBPoints);
  constexpr double inf = std::numeric_limits<double>::infinity();
  double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
  for (std::size_t i = 0; i < 24; i += 3)
    for (std::size_t a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], _projAABBPoints[i + a]);
      hi[a] = std::max(hi[a], _projAABBPoints[i + a]);
    }
  std::vector<double> raw(16, 0.0);
  // Scale and offset together map lo to -1 and hi to 1. For x from -2 to 6, raw[0] is 0.25 and
  // raw[12] is -0.5, so -2 gives -1 and 6 gives 1. Depth maps to 0..1 instead: for z from 10 to
  // 30, raw[10] is 0.05 and raw[14] is -0.5.
  raw[0] = 2 / (hi[0] - lo[0]);
  raw[5] = 2 / (hi[1] - lo[1]);
  raw[10] = 1 / (hi[2] - lo[2]);
  raw[12] = -(hi[0] + lo[0]) / (hi[0] - lo[0]);
  raw[13] = -(hi[1] + lo[1]) / (hi[1] - lo[1]);
  raw[14] = -lo[2] / (hi[2] - lo[2]);
  raw[15] = 1;
  auto out = target ? target : std::make_shared<nme::geom::Matrix3D>();
  out->copyRawDataFrom(raw);
  // Prepended, so that points go through m first and the projection second.
  out->prepend(m);
  return out;
}

QN_REGISTER_CLASS(DirectionalLight, "q3d.lights.DirectionalLight", LightBase) {
  using T = DirectionalLight;
  c.ctor<double, double, double>(T::DEFAULT_X_DIR, T::DEFAULT_Y_DIR, T::DEFAULT_Z_DIR);
  c.prop("direction", &T::get_direction, &T::set_direction);
  c.prop("sceneDirection", &T::get_sceneDirection);
  c.field("_direction", &T::_direction);
  c.field("_tmpLookAt", &T::_tmpLookAt, rt::notNull);
  c.field("_sceneDirection", &T::_sceneDirection);
  c.field("_projAABBPoints", &T::_projAABBPoints);
}

}  // namespace q3d::lights
