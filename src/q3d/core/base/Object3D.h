#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::events {
class Object3DEvent;
}
namespace q3d::controllers {
class ControllerBase;
}

namespace q3d::core::base {

// An object with a place in a 3D scene: position, Euler rotation (degrees
// in the properties, radians in the fields), scale and a pivot about which
// rotation and scale act. The local matrix is composed from these on its
// first read after a change; an assigned matrix is decomposed back into
// them. Position, rotation and scale changes are announced at most once
// between two compositions, and only while somebody listens.
class Object3D : public library::assets::NamedAssetBase {
  QN_OBJECT(Object3D)
 public:
  using Vector3DPtr = nme::geom::Vector3DPtr;
  using Matrix3DPtr = nme::geom::Matrix3DPtr;

  Object3D();

  double get_x() const { return _x; }
  double set_x(double v);
  double get_y() const { return _y; }
  double set_y(double v);
  double get_z() const { return _z; }
  double set_z(double v);
  double get_rotationX() const;
  double set_rotationX(double v);
  double get_rotationY() const;
  double set_rotationY(double v);
  double get_rotationZ() const;
  double set_rotationZ(double v);
  double get_scaleX() const { return _scaleX; }
  double set_scaleX(double v);
  double get_scaleY() const { return _scaleY; }
  double set_scaleY(double v);
  double get_scaleZ() const { return _scaleZ; }
  double set_scaleZ(double v);
  Vector3DPtr get_eulers();
  Vector3DPtr set_eulers(const Vector3DPtr& v);
  const Matrix3DPtr& get_transform();
  Matrix3DPtr set_transform(const Matrix3DPtr& m);
  const Vector3DPtr& get_pivotPoint() const {
    if (!_pivotPoint) _pivotPoint = std::make_shared<nme::geom::Vector3D>();
    return _pivotPoint;
  }
  Vector3DPtr set_pivotPoint(const Vector3DPtr& p);
  Vector3DPtr get_position();
  Vector3DPtr set_position(const Vector3DPtr& p);
  Vector3DPtr get_forwardVector();
  Vector3DPtr get_rightVector();
  Vector3DPtr get_upVector();
  Vector3DPtr get_backVector();
  Vector3DPtr get_leftVector();
  Vector3DPtr get_downVector();
  int get_zOffset() const { return _zOffset; }
  int set_zOffset(int v) { return _zOffset = v; }

  void scale(double factor);
  void moveForward(double d);
  void moveBackward(double d);
  void moveRight(double d);
  void moveLeft(double d);
  void moveUp(double d);
  void moveDown(double d);
  void moveTo(double dx, double dy, double dz);
  void movePivot(double dx, double dy, double dz);
  void translate(const Vector3DPtr& axis, double distance);
  virtual void translateLocal(const Vector3DPtr& axis, double distance);
  void pitch(double degrees);
  void yaw(double degrees);
  void roll(double degrees);
  void rotateTo(double ax, double ay, double az);
  virtual void rotate(const Vector3DPtr& axis, double degrees);
  virtual void lookAt(const Vector3DPtr& target, const Vector3DPtr& upAxis = nullptr);
  virtual std::shared_ptr<Object3D> clone();
  virtual void dispose() {}
  void disposeAsset() { dispose(); }

  virtual void invalidateTransform() { _transformDirty = true; }
  virtual void updateTransform();
  void invalidatePivot();
  void invalidatePosition();
  void invalidateRotation();
  void invalidateScale();
  void notifyPositionChanged();
  void notifyRotationChanged();
  void notifyScaleChanged();

  void addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false,
                        int priority = 0, bool useWeakReference = false) override;
  void removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false) override;
  using EventDispatcher::addEventListener;

  rt::Dynamic extra;
  // The controller that drives this object while it updates by itself;
  // it clears the link when it lets go or goes.
  controllers::ControllerBase* _controller = nullptr;

 protected:
  // Stores x, y, z, rotation and scale decomposed from a matrix whose
  // upper 3 × 3 is rotation·scale, so that the composed matrix (pivot
  // included) reproduces the given translation.
  void storeDecomposed(const nme::geom::Matrix3D& m);
  // Local matrix as 16 column-major numbers, brought up to date first.
  const double* localMatrix() {
    if (_transformDirty) updateTransform();
    return _localM;
  }
  void dispatchCached(std::shared_ptr<events::Object3DEvent>& cache, const char* type);

  static constexpr double _smallestNumber = 1e-22;
  bool _positionDirty = false;
  bool _rotationDirty = false;
  bool _scaleDirty = false;
  std::shared_ptr<events::Object3DEvent> _positionChanged;
  std::shared_ptr<events::Object3DEvent> _rotationChanged;
  std::shared_ptr<events::Object3DEvent> _scaleChanged;
  double _rotationX = 0, _rotationY = 0, _rotationZ = 0;
  Vector3DPtr _eulers;  // made on first read
  bool _listenToPositionChanged = false;
  bool _listenToRotationChanged = false;
  bool _listenToScaleChanged = false;
  int _zOffset = 0;
  // The matrix object handed out by get_transform, made on first read and
  // refreshed from _localM when read after a change.
  Matrix3DPtr _transform;
  bool _transformPublished = false;
  double _scaleX = 1, _scaleY = 1, _scaleZ = 1;
  double _x = 0, _y = 0, _z = 0;
  mutable Vector3DPtr _pivotPoint;  // made on first need; none is (0, 0, 0)
  bool _pivotZero = true;
  // Last, so that the containers' scene-transform state follows in the
  // same cache lines: the scene-transform update reads them together.
  alignas(32) double _localM[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool _transformDirty = true;
};

using Object3DPtr = std::shared_ptr<Object3D>;

}  // namespace q3d::core::base
