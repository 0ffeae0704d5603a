/*
 * Turns the camera's place in the scene and its lens into a view-projection matrix and six frustum
 * planes, and maps points between scene and screen. Moves, lens events and a new lens just set two
 * dirty flags. A read of the planes then runs updateFrustum, which asks get_viewProjection, which
 * in turn takes the inverse scene transform and the lens matrix. One listener moves along from the
 * old lens to the new one.
 */
#include "q3d/cameras/Camera3D.h"

#include <cmath>

#include "nme/errors/Error.h"
#include "q3d/bounds/NullBounds.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/core/partition/EntityNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/events/CameraEvent.h"
#include "q3d/events/LensEvent.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::cameras {

Camera3D::Camera3D(const LensPtr& lens) : _viewProjection(std::make_shared<nme::geom::Matrix3D>()) {
  _sceneHooks = true;
  _bounds = std::make_shared<bounds::NullBounds>();
  _worldBounds = std::make_shared<bounds::NullBounds>();
  _lens = lens ? lens : std::make_shared<lenses::PerspectiveLens>();
  for (int i = 0; i < 6; ++i) _frustumPlanes.push_back(std::make_shared<core::math::Plane3D>());
  // Removed again when the camera goes: the lens may outlive it.
  _lensListener = EventDispatcher::makeListener([this](events::LensEvent& e) { onLensMatrixChanged(e); });
  listenTo(_lens);
  // The perspective lens looks along +z, so from here the origin lies 1000 units ahead, between
  // the default near of 20 and far of 3000.
  set_z(-1000);
}

Camera3D::~Camera3D() { listenTo(nullptr); }

void Camera3D::onLensMatrixChanged(events::LensEvent& event) {
  // Both flags go up before the event goes out, so a listener that reads the matrix or planes at
  // once gets fresh ones.
  _viewProjectionDirty = true;
  _frustumPlanesDirty = true;
  dispatchEvent(event.clone());
}

void Camera3D::listenTo(const LensPtr& lens) {
  // The lens to leave is _listenedLens, not _lens: set_lens has already replaced _lens by now, and
  // _lens can also be written by name.
  if (_listenedLens) _listenedLens->removeEventListener(events::LensEvent::MATRIX_CHANGED, _lensListener);
  _listenedLens = lens;
  if (lens) lens->addEventListener(events::LensEvent::MATRIX_CHANGED, _lensListener);
}

Camera3D::LensPtr Camera3D::set_lens(const LensPtr& value) {
  if (value == _lens) return value;
  if (!value) nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Lens cannot be null!"));
  _lens = value;
  listenTo(_lens);
  _viewProjectionDirty = true;
  _frustumPlanesDirty = true;
  // shared_from_this needs a shared_ptr that already owns the camera, so this method cannot serve
  // the constructor, which sets _lens itself.
  dispatchEvent(std::make_shared<events::CameraEvent>(events::CameraEvent::LENS_CHANGED, shared_from_this()));
  return value;
}

const nme::geom::Matrix3DPtr& Camera3D::get_viewProjection() {
  if (_viewProjectionDirty) {
    // Scene to view comes first, then view to clip, since append applies the lens after the copied
    // transform. Working on a copy leaves the entity's own inverse unchanged.
    rt::deref(_viewProjection).copyFrom(get_inverseSceneTransform());
    _viewProjection->append(rt::deref(_lens).get_matrix());
    _viewProjectionDirty = false;
  }
  return _viewProjection;
}

const std::vector<Camera3D::PlanePtr>& Camera3D::get_frustumPlanes() {
  if (_frustumPlanesDirty) updateFrustum();
  return _frustumPlanes;
}

void Camera3D::updateFrustum() {
  // The plane list may have been written by name.
  _frustumPlanes.resize(6);
  for (auto& plane : _frustumPlanes)
    if (!plane) plane = std::make_shared<core::math::Plane3D>();
  const std::vector<double>& r = get_viewProjection()->raw();
  // A point is inside when clip x and y lie between -w and w and clip z between 0 and w. Each row
  // writes one of these tests as a·x + b·y + c·z − d ≥ 0, which is why the constant terms are
  // negated. For an unrotated camera at the origin with near 20 and far 3000, the fifth row has c
  // = 1.0067 and d = 20.13, which scales to z ≥ 20.
  const double planes[6][4] = {
      {r[3] + r[0], r[7] + r[4], r[11] + r[8], -(r[15] + r[12])},
      {r[3] - r[0], r[7] - r[4], r[11] - r[8], r[12] - r[15]},
      {r[3] + r[1], r[7] + r[5], r[11] + r[9], -(r[15] + r[13])},
      {r[3] - r[1], r[7] - r[5], r[11] - r[9], r[13] - r[15]},
      {r[2], r[6], r[10], -r[14]},
      {r[3] - r[2], r[7] - r[6], r[11] - r[10], r[14] - r[15]},
  };
  for (int i = 0; i < 6; ++i) {
    const double* p = planes[i];
    // With unit normals, a·x + b·y + c·z − d is a true distance in scene units and can be compared
    // with a radius.
    const double s = 1 / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    core::math::Plane3D& plane = *_frustumPlanes[static_cast<std::size_t>(i)];
    plane.a = p[0] * s;
    plane.b = p[1] * s;
    plane.c = p[2] * s;
    plane.d = p[3] * s;
  }
  _frustumPlanesDirty = false;
}

Camera3D::Vector3DPtr Camera3D::unproject(double nX, double nY, double sZ) {
  return get_sceneTransform()->transformVector(rt::deref(_lens).unproject(nX, nY, sZ));
}

Camera3D::Vector3DPtr Camera3D::getRay(double nX, double nY, double sZ) {
  // deltaTransformVector leaves out the translation, so the result is a direction from the camera
  // rather than a point. It is not normalised.
  return get_sceneTransform()->deltaTransformVector(rt::deref(_lens).unproject(nX, nY, sZ));
}

Camera3D::Vector3DPtr Camera3D::project(const Vector3DPtr& point3d) {
  return rt::deref(_lens).project(get_inverseSceneTransform()->transformVector(point3d));
}

void Camera3D::invalidateSceneTransform() {
  Entity::invalidateSceneTransform();
  _viewProjectionDirty = true;
  _frustumPlanesDirty = true;
}

core::partition::EntityNodePtr Camera3D::createEntityPartitionNode() {
  return std::make_shared<core::partition::CameraNode>(this);
}

void Camera3D::updateBounds() {
  _bounds->nullify();
  _boundsInvalid = false;
}

QN_REGISTER_CLASS(Camera3D, "q3d.cameras.Camera3D", entities::Entity) {
  using T = Camera3D;
  c.ctor<T::LensPtr>(rt::declared);
  c.prop("lens", &T::get_lens, &T::set_lens);
  c.prop("viewProjection", &T::get_viewProjection);
  c.prop("frustumPlanes", &T::get_frustumPlanes);
  c.field("_viewProjection", &T::_viewProjection, rt::notNull);
  c.field("_viewProjectionDirty", &T::_viewProjectionDirty);
  c.field("_lens", &T::_lens);
  c.field("_frustumPlanes", &T::_frustumPlanes);
  c.field("_frustumPlanesDirty", &T::_frustumPlanesDirty);
  c.method("updateFrustum", &T::updateFrustum);
  c.method("unproject", &T::unproject);
  c.method("getRay", &T::getRay);
  c.method("project", &T::project);
  // Members the subclasses use, reachable by name too.
  struct Reach : Camera3D {
    using Camera3D::createEntityPartitionNode;
    using Camera3D::updateBounds;
    using Camera3D::onLensMatrixChanged;
  };
  rt::bindMethod(c, "onLensMatrixChanged", &Reach::onLensMatrixChanged);
  c.method("createEntityPartitionNode", &Reach::createEntityPartitionNode);
  c.method("updateBounds", &Reach::updateBounds);
}

}  // namespace q3d::cameras
