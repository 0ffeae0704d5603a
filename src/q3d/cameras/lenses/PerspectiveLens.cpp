/*
 * Derives a perspective projection from a vertical field of view and the matching focal length,
 * which the two setters keep in agreement. updateMatrix combines them with the near, far, aspect
 * ratio and rectangles of the base, and writes the matrix, the half extents and the frustum
 * corners together. unproject goes back through the inverse of that matrix.
 */
#include "q3d/cameras/lenses/PerspectiveLens.h"

#include <cmath>
#include <numbers>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::cameras::lenses {

// A value equal to the initial _fieldOfView returns early from the setter, so the initial focal
// length and its inverse have to match that angle already.
PerspectiveLens::PerspectiveLens(double fieldOfView) { set_fieldOfView(fieldOfView); }

double PerspectiveLens::set_fieldOfView(double value) {
  if (value == _fieldOfView) return value;
  _fieldOfView = value;
  // Dividing by 360 halves the angle and turns degrees into radians: 60 gives tan 30° = 0.5774 and
  // a focal length of 1.732.
  _focalLengthInv = std::tan(value * std::numbers::pi / 360);
  _focalLength = 1 / _focalLengthInv;
  invalidateMatrix();
  return value;
}

double PerspectiveLens::set_focalLength(double value) {
  if (value == _focalLength) return value;
  _focalLength = value;
  _focalLengthInv = 1 / value;
  // The same relation backwards: focal length 1 gives atan 1, an eighth of a turn, and so 90
  // degrees.
  _fieldOfView = std::atan(_focalLengthInv) * 360 / std::numbers::pi;
  invalidateMatrix();
  return value;
}

LensBase::Vector3DPtr PerspectiveLens::unproject(double nX, double nY, double sZ) {
  auto v = std::make_shared<nme::geom::Vector3D>(nX, -nY, sZ, 1);
  // project divides by w, which is the view depth for this lens, so x and y are first multiplied
  // back by sZ. With 60 degrees, aspect 1 and the full view, screen (0.5, 0) at depth 100 gives 50
  // and then a view x of 28.87.
  v->x *= sZ;
  v->y *= sZ;
  v = get_unprojectionMatrix()->transformVector(v);
  v->z = sZ;
  return v;
}

std::shared_ptr<LensBase> PerspectiveLens::clone() {
  auto c = std::make_shared<PerspectiveLens>(_fieldOfView);
  // Written straight to the fields: a new lens is still marked stale, so its first read builds the
  // matrix from these values.
  c->_near = _near;
  c->_far = _far;
  c->_aspectRatio = _aspectRatio;
  return c;
}

void PerspectiveLens::updateMatrix() {
  std::vector<double> raw(16, 0.0);
  const double n = _near, f = _far;
  const nme::geom::Rectangle& s = rt::deref(_scissorRect);
  const nme::geom::Rectangle& v = rt::deref(_viewPort);
  _yMax = n * _focalLengthInv;
  _xMax = _yMax * _aspectRatio;
  double xLow, xHigh, yLow, yHigh;
  if (s.x == 0 && s.y == 0 && s.width == v.width && s.height == v.height) {
    xLow = -_xMax;
    xHigh = _xMax;
    yLow = -_yMax;
    yHigh = _yMax;
    raw[0] = n / _xMax;
    raw[5] = n / _yMax;
    raw[10] = f / (f - n);
    raw[11] = 1;
    raw[14] = -n * f / (f - n);
  } else {
    // Here the picture fills only the scissor rectangle inside the viewport. For a viewport 800
    // wide and a scissor at x 0, 400 wide, xWidth is 2·_xMax and centre is -_xMax. That makes
    // raw[0] half of its full-view value and raw[8] -0.5, so the picture lands on clip x -1 to 0,
    // the left half.
    const double xWidth = _xMax * (v.width / s.width);
    const double yHeight = _yMax * (v.height / s.height);
    const double centre = _xMax * (2 * s.x - v.width) / s.width + _xMax;
    const double middle = -_yMax * (2 * s.y - v.height) / s.height - _yMax;
    xLow = centre - xWidth;
    xHigh = centre + xWidth;
    yLow = middle - yHeight;
    yHigh = middle + yHeight;
    raw[0] = 2 * n / (xHigh - xLow);
    raw[5] = 2 * n / (yHigh - yLow);
    raw[8] = (xHigh + xLow) / (xHigh - xLow);
    raw[9] = (yHigh + yLow) / (yHigh - yLow);
    // The depth range stays 0 at the near plane to 1 at the far plane, as in
    // the full form, so that the near cull plane lies at the near distance.
    raw[10] = f / (f - n);
    raw[11] = 1;
    raw[14] = -n * f / (f - n);
  }
  // The values go into the existing matrix object, so holders of the pointer from get_matrix see
  // the new projection.
  rt::deref(_matrix).copyRawDataFrom(raw, 0, false);
  const double yMaxFar = f * _focalLengthInv;
  const double xMaxFar = yMaxFar * _aspectRatio;
  // View-space x, y, z triples, the near rectangle first and then the far one, each walked around
  // its edge. This differs from the corner order of the bounding volumes, where x changes fastest.
  const double corners[24] = {xLow,     yLow,     n, xHigh,   yLow,     n, xHigh,    yHigh,   n, xLow,    yHigh,   n,
                              -xMaxFar, -yMaxFar, f, xMaxFar, -yMaxFar, f, xMaxFar, yMaxFar, f, -xMaxFar, yMaxFar, f};
  _frustumCorners.assign(std::begin(corners), std::end(corners));
  _matrixInvalid = false;
}

QN_REGISTER_CLASS(PerspectiveLens, "q3d.cameras.lenses.PerspectiveLens", LensBase) {
  using T = PerspectiveLens;
  c.ctor<double>(PerspectiveLens::DEFAULT_FIELD_OF_VIEW);
  c.prop("fieldOfView", &T::get_fieldOfView, &T::set_fieldOfView);
  c.prop("focalLength", &T::get_focalLength, &T::set_focalLength);
  c.field("_fieldOfView", &T::_fieldOfView);
  c.field("_focalLength", &T::_focalLength);
  c.field("_focalLengthInv", &T::_focalLengthInv);
  c.field("_yMax", &T::_yMax);
  c.field("_xMax", &T::_xMax);
}

}  // namespace q3d::cameras::lenses
