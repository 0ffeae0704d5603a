#pragma once

#include <memory>

#include "nme/geom/Vector3D.h"
#include "q3d/cameras/Camera3D.h"

namespace q3d::stereo {

// A camera with one eye camera on each side of it, `stereoOffset` away
// along its own x axis, both turned toward the point `stereoFocus` ahead
// (parallel to it for an infinite focus). The eyes follow the camera where
// it is in the scene, also when it hangs under moving parents; they are
// rebuilt on their first read after a change and never join a scene.
class StereoCamera3D : public cameras::Camera3D {
  QN_OBJECT(StereoCamera3D)
 public:
  explicit StereoCamera3D(const LensPtr& lens = nullptr);
  ~StereoCamera3D() override;

  const std::shared_ptr<cameras::Camera3D>& get_leftCamera();
  const std::shared_ptr<cameras::Camera3D>& get_rightCamera();
  double get_stereoOffset() const { return _offset; }
  double set_stereoOffset(double value);
  double get_stereoFocus() const { return _focus; }
  double set_stereoFocus(double value);

  void invalidateStereoCams();
  void updateFocusPoint();
  void invalidateTransform() override;
  void invalidateSceneTransform() override;
  // On both eyes first, then here; null is refused before anything changed.
  LensPtr set_lens(const LensPtr& value) override;

  std::shared_ptr<cameras::Camera3D> _leftCam;
  std::shared_ptr<cameras::Camera3D> _rightCam;
  double _offset = 0;
  double _focus = 1000;
  nme::geom::Vector3DPtr _focusPoint;
  bool _focusInfinity = false;
  bool _leftCamDirty = true;
  bool _rightCamDirty = true;
  bool _focusPointDirty = true;

 private:
  void placeEye(cameras::Camera3D& eye, double shift);
};

using StereoCamera3DPtr = std::shared_ptr<StereoCamera3D>;

}  // namespace q3d::stereo
