/*
 * Fits one orthographic depth camera along the light's direction around the view frustum and draws
 * the casters through it. updateDepthProjection fits the projection first and then picks the cull
 * planes, because these are read from the depth camera just fitted; drawDepthMap uses both and so
 * comes last. The fit rewrites _matrix in place, and fitProjection is what tells the lens about
 * it. _localFrustum, _minZ and _maxZ keep the results of the latest fit.
 */
#include "q3d/lights/shadowmaps/DirectionalShadowMapper.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/FreeMatrixLens.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/render/DepthRenderer.h"
#include "q3d/core/traverse/ShadowCasterCollector.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::lights::shadowmaps {

DirectionalShadowMapper::DirectionalShadowMapper()
    : _overallDepthCamera(nullptr),
      _localFrustum(24, 0.0),
      _matrix(std::make_shared<nme::geom::Matrix3D>()),
      _overallDepthLens(std::make_shared<cameras::lenses::FreeMatrixLens>()) {
  // Members are initialised in the order of their declaration, the camera before its lens, so the
  // camera can be given the lens only here in the body.
  _overallDepthCamera = std::make_shared<cameras::Camera3D>(_overallDepthLens);
}

const nme::geom::Matrix3DPtr& DirectionalShadowMapper::get_depthProjection() {
  return _overallDepthCamera->get_viewProjection();
}

void DirectionalShadowMapper::updateDepthProjection(const Camera3DPtr& viewCamera) {
  fitProjection(viewCamera, rt::deref(rt::deref(viewCamera).get_lens()).get_frustumCorners());
  updateCullPlanes(viewCamera);
}

void DirectionalShadowMapper::fitProjection(const Camera3DPtr& viewCamera, const std::vector<double>& corners) {
  // The fit writes into the same matrix object the lens may already hold, so comparing pointers
  // alone would miss a change; the old values are kept to compare with.
  std::array<double, 16> was;
  std::copy(_matrix->raw().begin(), _matrix->raw().end(), was.begin());
  updateProjectionFromFrustumCorners(viewCamera, corners, _matrix);
  // Telling the lens sends events and makes the depth camera recompute
  // its projection: only when the projection moved.
  if (_overallDepthLens->_matrix != _matrix || !std::equal(was.begin(), was.end(), _matrix->raw().begin()))
    _overallDepthLens->set_matrix(_matrix);
}

void DirectionalShadowMapper::updateProjectionFromFrustumCorners(const Camera3DPtr& viewCamera,
                                                                 const std::vector<double>& corners,
                                                                 const nme::geom::Matrix3DPtr& matrix) {
  auto& view = rt::deref(viewCamera);
  auto light = lightAs<DirectionalLight>();
  const nme::geom::Vector3D& dir = *light->get_sceneDirection();
  _overallDepthCamera->set_transform(light->get_sceneTransform());
  // Cutting to whole snaps holds the camera still during small moves: with a snap of 64 and a
  // dir.x of 0, a view x of 100 and one of 120 both give 64.
  const double x = std::trunc((view.get_x() - dir.x * _lightOffset) / _snap) * _snap;
  const double y = std::trunc((view.get_y() - dir.y * _lightOffset) / _snap) * _snap;
  const double z = std::trunc((view.get_z() - dir.z * _lightOffset) / _snap) * _snap;
  _overallDepthCamera->set_x(x);
  _overallDepthCamera->set_y(y);
  _overallDepthCamera->set_z(z);

  thread_local nme::geom::Matrix3D viewToLight;
  // Applied from right to left: the view camera takes a corner from view space to the scene, then
  // the depth camera takes it to light space. The depth camera must have its new place by now.
  nme::geom::Matrix3D::multiply(_overallDepthCamera->get_inverseSceneTransform()->raw().data(),
                                rt::deref(view.get_sceneTransform()).raw().data(), viewToLight.raw().data());
  _localFrustum.resize(24);
  viewToLight.transformVectors(corners, _localFrustum);

  double minX = _localFrustum[0], maxX = minX;
  double minY = _localFrustum[1], maxY = minY;
  _maxZ = _localFrustum[2];
  for (std::size_t i = 3; i < 24; i += 3) {
    const double cx = _localFrustum[i], cy = _localFrustum[i + 1], cz = _localFrustum[i + 2];
    if (cx < minX) minX = cx;
    if (cx > maxX) maxX = cx;
    if (cy < minY) minY = cy;
    if (cy > maxY) maxY = cy;
    if (cz > _maxZ) _maxZ = cz;
  }
  // The near end stays at 1 instead of following the nearest corner, so that casters between the
  // light and the view frustum remain inside the depth range.
  _minZ = 1;
  double w = maxX - minX, h = maxY - minY;
  const double d = 1 / (_maxZ - _minZ);
  // Truncation goes towards zero and would lift a negative minimum into the frustum, so it first
  // moves down one snap: -100 becomes -164 and then -128.
  if (minX < 0) minX -= _snap;
  if (minY < 0) minY -= _snap;
  minX = std::trunc(minX / _snap) * _snap;
  minY = std::trunc(minY / _snap) * _snap;
  const double s2 = 2 * _snap;
  // Rounds to an even number of snaps, with room for the shift of the minimum. Corners from -100
  // to 200 give a w of 300, then trunc(300 / 128 + 2) * 128 = 512, and so a box from -128 to 384.
  w = std::trunc(w / s2 + 2) * s2;
  h = std::trunc(h / s2 + 2) * s2;
  maxX = minX + w;
  maxY = minY + h;

  auto& raw = rt::deref(matrix).raw();
  std::fill(raw.begin(), raw.end(), 0.0);
  // Maps the box to -1..1 in x and y, and _minZ.._maxZ to 0..1 in z.
  raw[0] = 2 / w;
  raw[5] = 2 / h;
  raw[10] = d;
  raw[12] = -(maxX + minX) / w;
  raw[13] = -(maxY + minY) / h;
  raw[14] = -_minZ * d;
  raw[15] = 1;
}

void DirectionalShadowMapper::updateCullPlanes(const Camera3DPtr& viewCamera) {
  const auto& lightPlanes = rt::deref(_overallDepthCamera).get_frustumPlanes();
  const auto& viewPlanes = rt::deref(viewCamera).get_frustumPlanes();
  const nme::geom::Vector3D& dir = rt::deref(lightAs<DirectionalLight>()->get_sceneDirection());
  // Either list may have been written by name: a short list or a missing
  // plane is refused before any of it is kept.
  if (lightPlanes.size() < 4) rt::throwNullReference();
  for (std::size_t i = 0; i < 4; ++i) rt::deref(lightPlanes[i]);
  _cullPlanes.assign(lightPlanes.begin(), lightPlanes.begin() + 4);
  for (const auto& plane : viewPlanes) {
    const core::math::Plane3D& p = rt::deref(plane);
    // Keeps a view plane whose normal points against the light. For light falling along (0, -1,
    // 0), the normal (0, 1, 0) gives -1 and stays, while (0, -1, 0) gives 1 and is left out: with
    // normals pointing into the frustum that is the top side, and casters above it can still shade
    // the view.
    if (p.a * dir.x + p.b * dir.y + p.c * dir.z < 0) _cullPlanes.push_back(plane);
  }
}

void DirectionalShadowMapper::drawDepthMap(const nme::display3D::textures::TextureBasePtr& target,
                                           containers::Scene3D& scene, core::render::DepthRenderer& renderer) {
  auto& collector = rt::deref(_casterCollector);
  collector.set_camera(_overallDepthCamera);
  collector.useCullPlanes(_cullPlanes);
  collector.clear();
  scene.traversePartitions(&collector);
  renderer.render(collector, target);
  collector.cleanUp();
}

QN_REGISTER_CLASS(DirectionalShadowMapper, "q3d.lights.shadowmaps.DirectionalShadowMapper", ShadowMapperBase) {
  using T = DirectionalShadowMapper;
  c.ctor<>();
  c.prop("snap", &T::get_snap, &T::set_snap);
  c.prop("lightOffset", &T::get_lightOffset, &T::set_lightOffset);
  c.prop("depthProjection", &T::get_depthProjection);
  c.prop("depth", &T::get_depth);
  c.field("_overallDepthCamera", &T::_overallDepthCamera, rt::notNull);
  c.field("_localFrustum", &T::_localFrustum);
  c.field("_lightOffset", &T::_lightOffset);
  c.field("_matrix", &T::_matrix, rt::notNull);
  c.field("_overallDepthLens", &T::_overallDepthLens, rt::notNull);
  c.field("_snap", &T::_snap);
  c.field("_cullPlanes", &T::_cullPlanes);
  c.field("_minZ", &T::_minZ);
  c.field("_maxZ", &T::_maxZ);
  c.method("updateCullPlanes", &T::updateCullPlanes);
  c.method("updateProjectionFromFrustumCorners", &T::updateProjectionFromFrustumCorners);
}

}  // namespace q3d::lights::shadowmaps
