#pragma once

#include <memory>
#include <vector>

#include "nme/events/EventDispatcher.h"
#include "nme/geom/Matrix3D.h"
#include "nme/geom/Rectangle.h"
#include "nme/geom/Vector3D.h"

namespace q3d::cameras::lenses {

// The projection half of a camera: view space to clip space and back. The
// matrix is rebuilt on its first read after a change; every change is
// announced as "matrixChanged".
class LensBase : public nme::events::EventDispatcher {
  QN_OBJECT(LensBase)
 public:
  using Matrix3DPtr = nme::geom::Matrix3DPtr;
  using Vector3DPtr = nme::geom::Vector3DPtr;

  LensBase();

  const Matrix3DPtr& get_matrix();
  Matrix3DPtr set_matrix(const Matrix3DPtr& value);
  double get_near() const { return _near; }
  virtual double set_near(double value);
  double get_far() const { return _far; }
  virtual double set_far(double value);
  double get_aspectRatio() const { return _aspectRatio; }
  // Ignores values that are not finite.
  virtual double set_aspectRatio(double value);
  const std::vector<double>& get_frustumCorners() const { return _frustumCorners; }
  std::vector<double> set_frustumCorners(const std::vector<double>& v) { return _frustumCorners = v; }
  const Matrix3DPtr& get_unprojectionMatrix();

  // A view-space point to normalised screen x and y, view depth and clip w.
  Vector3DPtr project(const Vector3DPtr& point3d);
  virtual Vector3DPtr unproject(double nX, double nY, double sZ);
  virtual std::shared_ptr<LensBase> clone();
  void invalidateMatrix();
  void updateScissorRect(double x, double y, double width, double height);
  void updateViewport(double x, double y, double width, double height);
  virtual void updateMatrix();

  Matrix3DPtr _matrix;
  nme::geom::RectanglePtr _scissorRect;
  nme::geom::RectanglePtr _viewPort;
  double _near = 20;
  double _far = 3000;
  double _aspectRatio = 1;
  bool _matrixInvalid = true;
  std::vector<double> _frustumCorners;
  Matrix3DPtr _unprojection;
  bool _unprojectionInvalid = true;
};

using LensBasePtr = std::shared_ptr<LensBase>;

}  // namespace q3d::cameras::lenses
