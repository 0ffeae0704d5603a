/*
 * Caches a projection matrix and its inverse behind two stale flags. The setters here for the
 * matrix, near, far, aspect ratio and rectangles end in invalidateMatrix, which raises both flags
 * and announces the change. The next get_matrix calls the derived lens's updateMatrix, and
 * get_unprojectionMatrix builds on that result. project needs only the matrix, while unproject,
 * clone and updateMatrix are left to derived lenses.
 */
#include "q3d/cameras/lenses/LensBase.h"

#include <cmath>

#include "q3d/errors/AbstractMethodError.h"
#include "q3d/events/LensEvent.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::cameras::lenses {

LensBase::LensBase()
    : _scissorRect(std::make_shared<nme::geom::Rectangle>()),
      _viewPort(std::make_shared<nme::geom::Rectangle>()),
      _frustumCorners(24, 0.0) {
  _matrix = std::make_shared<nme::geom::Matrix3D>();
}

const LensBase::Matrix3DPtr& LensBase::get_matrix() {
  rt::deref(_matrix);  // it may have been written by name
  // If updateMatrix throws, the flag stays set and the next read tries again.
  if (_matrixInvalid) {
    updateMatrix();
    _matrixInvalid = false;
  }
  return _matrix;
}

LensBase::Matrix3DPtr LensBase::set_matrix(const Matrix3DPtr& value) {
  // The object itself is kept, not a copy. PerspectiveLens writes its own projection into it on
  // the next read, while FreeMatrixLens leaves its values alone. There is no equality test, so
  // passing the same matrix again after editing it still announces the change.
  _matrix = value;
  invalidateMatrix();
  return value;
}

double LensBase::set_near(double value) {
  if (value == _near) return value;
  _near = value;
  invalidateMatrix();
  return value;
}

double LensBase::set_far(double value) {
  if (value == _far) return value;
  _far = value;
  invalidateMatrix();
  return value;
}

double LensBase::set_aspectRatio(double value) {
  // A ratio such as 800 / 0 is infinite: the old ratio then stays in force, although the call
  // still returns the value it was given.
  if (value == _aspectRatio || !std::isfinite(value)) return value;
  _aspectRatio = value;
  invalidateMatrix();
  return value;
}

const LensBase::Matrix3DPtr& LensBase::get_unprojectionMatrix() {
  // Made on first need, whatever the flag says.
  if (_unprojectionInvalid || !_unprojection) {
    if (!_unprojection) _unprojection = std::make_shared<nme::geom::Matrix3D>();
    _unprojection->copyFrom(get_matrix());
    _unprojection->invert();
    _unprojectionInvalid = false;
  }
  return _unprojection;
}

LensBase::Vector3DPtr LensBase::project(const Vector3DPtr& point3d) {
  const nme::geom::Vector3D& p = rt::deref(point3d);
  Vector3DPtr v = get_matrix()->transformVector(point3d);
  // With a 60 degree perspective lens of aspect 1, the point (0, 57.74, 100) gets clip y 100 and w
  // 100, so y ends as -1: screen y grows downwards.
  v->x = v->x / v->w;
  v->y = -v->y / v->w;
  v->z = p.z;
  return v;
}

LensBase::Vector3DPtr LensBase::unproject(double, double, double) { errors::AbstractMethodError::raise(); }

std::shared_ptr<LensBase> LensBase::clone() { errors::AbstractMethodError::raise(); }

void LensBase::updateMatrix() { errors::AbstractMethodError::raise(); }

void LensBase::invalidateMatrix() {
  _matrixInvalid = true;
  _unprojectionInvalid = true;
  // No event while the lens is still being made: nobody can listen yet.
  if (auto self = weak_from_this().lock())
    dispatchEvent(std::make_shared<events::LensEvent>(events::LensEvent::MATRIX_CHANGED, self));
}

void LensBase::updateScissorRect(double x, double y, double width, double height) {
  if (!_scissorRect) _scissorRect = std::make_shared<nme::geom::Rectangle>();
  _scissorRect->x = x;
  _scissorRect->y = y;
  _scissorRect->width = width;
  _scissorRect->height = height;
  // The old values are not compared, so each call makes the matrix stale, even for the same
  // rectangle.
  invalidateMatrix();
}

void LensBase::updateViewport(double x, double y, double width, double height) {
  if (!_viewPort) _viewPort = std::make_shared<nme::geom::Rectangle>();
  _viewPort->x = x;
  _viewPort->y = y;
  _viewPort->width = width;
  _viewPort->height = height;
  invalidateMatrix();
}

QN_REGISTER_CLASS(LensBase, "q3d.cameras.lenses.LensBase", nme::events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = LensBase;
  c.prop("matrix", &T::get_matrix, &T::set_matrix);
  c.prop("near", &T::get_near, &T::set_near);
  c.prop("far", &T::get_far, &T::set_far);
  c.prop("aspectRatio", &T::get_aspectRatio, &T::set_aspectRatio);
  c.prop("frustumCorners", &T::get_frustumCorners, &T::set_frustumCorners);
  c.prop("unprojectionMatrix", &T::get_unprojectionMatrix);
  // Unlike the properties above, these fields reach the members without the setters, so a direct
  // write to _near or _far has to be followed by invalidateMatrix to take effect.
  c.field("_matrix", &T::_matrix);
  c.field("_scissorRect", &T::_scissorRect, rt::notNull);
  c.field("_viewPort", &T::_viewPort, rt::notNull);
  c.field("_near", &T::_near);
  c.field("_far", &T::_far);
  c.field("_aspectRatio", &T::_aspectRatio);
  c.field("_matrixInvalid", &T::_matrixInvalid);
  c.field("_frustumCorners", &T::_frustumCorners);
  c.field("_unprojection", &T::_unprojection, rt::notNull);
  c.field("_unprojectionInvalid", &T::_unprojectionInvalid);
  c.method("project", &T::project);
  c.method("unproject", &T::unproject);
  c.method("clone", &T::clone);
  c.method("invalidateMatrix", &T::invalidateMatrix);
  c.method("updateScissorRect", &T::updateScissorRect);
  c.method("updateViewport", &T::updateViewport);
  c.method("updateMatrix", &T::updateMatrix);
}

}  // namespace q3d::cameras::lenses
