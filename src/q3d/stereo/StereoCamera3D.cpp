/*
 * Derives two parentless eye cameras from this camera's scene transform and rebuilds them lazily.
 * Changes to offset, focus or transform only raise dirty flags; reading an eye places it through
 * placeEye, which first refreshes the shared focus point if needed. Each eye has its own flag, so
 * reading one leaves the other stale until it is read too.
 */
#include "q3d/stereo/StereoCamera3D.h"

#include <limits>

#include "nme/geom/Matrix3D.h"
#include "rt/Bind.h"

namespace q3d::stereo {

StereoCamera3D::StereoCamera3D(const LensPtr& lens)
    : Camera3D(lens),
      _leftCam(std::make_shared<cameras::Camera3D>(lens)),
      _rightCam(std::make_shared<cameras::Camera3D>(lens)),
      _focusPoint(std::make_shared<nme::geom::Vector3D>()) {}

StereoCamera3D::~StereoCamera3D() = default;

double StereoCamera3D::set_stereoOffset(double value) {
  _offset = value;
  invalidateStereoCams();
  return value;
}

double StereoCamera3D::set_stereoFocus(double value) {
  _focus = value;
  invalidateStereoCams();
  return value;
}

void StereoCamera3D::invalidateStereoCams() { _leftCamDirty = _rightCamDirty = _focusPointDirty = true; }

void StereoCamera3D::invalidateTransform() {
  Camera3D::invalidateTransform();
  invalidateStereoCams();
}

// The scene transform can change while the camera's own transform does not, as when a parent
// moves, so this hook has to raise the flags as well.
void StereoCamera3D::invalidateSceneTransform() {
  Camera3D::invalidateSceneTransform();
  invalidateStereoCams();
}

StereoCamera3D::LensPtr StereoCamera3D::set_lens(const LensPtr& value) {
  _leftCam->set_lens(value);
  _rightCam->set_lens(value);
  return Camera3D::set_lens(value);
}

// The focus point in scene space: the eyes have no parent, so that is
// the space they are placed and turned in.
void StereoCamera3D::updateFocusPoint() {
  // An infinite focus has no point to compute. _focusPoint keeps its old value, which placeEye
  // then ignores, and the dirty flag stays up, so the next eye placed just repeats this test.
  if (_focus == std::numeric_limits<double>::infinity()) {
    _focusInfinity = true;
    return;
  }
  // The point lies on the camera's own z axis: with an identity transform and a focus of 1000 it
  // is (0, 0, 1000).
  _focusPoint = get_sceneTransform()->transformVector(std::make_shared<nme::geom::Vector3D>(0, 0, _focus));
  _focusInfinity = false;
  _focusPointDirty = false;
}

void StereoCamera3D::placeEye(cameras::Camera3D& eye, double shift) {
  if (_focusPointDirty) updateFocusPoint();
  auto m = eye.get_transform();
  m->copyFrom(get_sceneTransform());
  // Prepending applies the shift in the camera's own axes, before its rotation and position. With
  // an offset of 5 the eyes sit at -5 and +5 along its x axis, 10 apart.
  m->prependTranslation(shift, 0, 0);
  eye.set_transform(m);
  // Turning comes after the move, because the direction to the focus point depends on where the
  // eye stands. Skipped for an infinite focus, which leaves the eye with the camera's own
  // orientation.
  if (!_focusInfinity) eye.lookAt(_focusPoint);
}

const std::shared_ptr<cameras::Camera3D>& StereoCamera3D::get_leftCamera() {
  if (_leftCamDirty) {
    placeEye(*_leftCam, -_offset);
    _leftCamDirty = false;
  }
  return _leftCam;
}

const std::shared_ptr<cameras::Camera3D>& StereoCamera3D::get_rightCamera() {
  if (_rightCamDirty) {
    placeEye(*_rightCam, _offset);
    _rightCamDirty = false;
  }
  return _rightCam;
}

QN_REGISTER_CLASS(StereoCamera3D, "q3d.stereo.StereoCamera3D", cameras::Camera3D) {
  using T = StereoCamera3D;
  c.ctor<T::LensPtr>(rt::declared);
  c.prop("leftCamera", &T::get_leftCamera);
  c.prop("rightCamera", &T::get_rightCamera);
  c.prop("stereoOffset", &T::get_stereoOffset, &T::set_stereoOffset);
  c.prop("stereoFocus", &T::get_stereoFocus, &T::set_stereoFocus);
  c.field("_leftCam", &T::_leftCam, rt::readOnly);
  c.field("_rightCam", &T::_rightCam, rt::readOnly);
  // Binds the member itself, not the setter that raises the dirty flags; invalidateStereoCams is
  // bound below for that.
  c.field("_offset", &T::_offset);
  c.field("_focus", &T::_focus);
  c.field("_focusPoint", &T::_focusPoint);
  c.field("_focusInfinity", &T::_focusInfinity);
  c.field("_leftCamDirty", &T::_leftCamDirty);
  c.field("_rightCamDirty", &T::_rightCamDirty);
  c.field("_focusPointDirty", &T::_focusPointDirty);
  c.method("invalidateStereoCams", &T::invalidateStereoCams);
  c.method("updateFocusPoint", &T::updateFocusPoint);
  c.method("invalidateTransform", &T::invalidateTransform);
}

}  // namespace q3d::stereo
