/*
 * Keeps position, Euler rotation, scale and pivot as separate numbers and composes them into a 4 ×
 * 4 matrix when it is read after a change. Setters store values and raise dirty flags through the
 * invalidate methods; localMatrix then calls updateTransform, and get_transform copies the result
 * into the matrix it hands out. In the other direction, set_transform and lookAt take a matrix
 * apart in storeDecomposed. The flags also limit events: an invalidate call that finds its own
 * flag raised returns at once until a composition lowers it. Code that writes the fields directly
 * must call the matching invalidate method afterwards.
 */
#include "q3d/core/base/Object3D.h"

#include <array>
#include <cmath>

#include "q3d/core/math/MathConsts.h"
#include "q3d/core/math/Matrix3DUtils.h"
#include "q3d/events/Object3DEvent.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::base {

using math::MathConsts;
using math::Matrix3DUtils;
using nme::geom::Matrix3D;
using nme::geom::Vector3D;

namespace {

// NaN equals nothing, itself included, so without this it would pass the setters' test for an
// unchanged value every time and spread into the matrix.
double noNaN(double v) { return std::isnan(v) ? 0 : v; }
// Also true when either side is NaN.
bool differs(double a, double b) { return !(a == b); }

// Rotation (Rz · Ry · Rx) times scale, with the translation, into raw.
void compose(double* m, double x, double y, double z, double rx, double ry, double rz, double sx, double sy,
             double sz) {
  const double cx = std::cos(rx), snx = std::sin(rx), cy = std::cos(ry), sny = std::sin(ry), cz = std::cos(rz),
               snz = std::sin(rz);
  // Each group of four is a column: the place where a local axis lands in the parent, stretched by
  // that axis's scale. With rz a quarter turn, sx 2 and no other rotation, m[0] to m[2] come to
  // (0, 2, 0), so local x points along the parent's y at double length.
  m[0] = cy * cz * sx;
  m[1] = cy * snz * sx;
  m[2] = -sny * sx;
  m[3] = 0;
  m[4] = (snx * sny * cz - cx * snz) * sy;
  m[5] = (snx * sny * snz + cx * cz) * sy;
  m[6] = snx * cy * sy;
  m[7] = 0;
  m[8] = (cx * sny * cz + snx * snz) * sz;
  m[9] = (cx * sny * snz - snx * cz) * sz;
  m[10] = cx * cy * sz;
  m[11] = 0;
  m[12] = x;
  m[13] = y;
  m[14] = z;
  m[15] = 1;
}

}  // namespace

Object3D::Object3D() = default;

// Setting the value already held returns before anything is marked, so it costs no composition and
// sends no event. The other single-value setters follow the same pattern.
double Object3D::set_x(double v) {
  v = noNaN(v);
  if (v == _x) return v;
  _x = v;
  invalidatePosition();
  return v;
}
double Object3D::set_y(double v) {
  v = noNaN(v);
  if (v == _y) return v;
  _y = v;
  invalidatePosition();
  return v;
}
double Object3D::set_z(double v) {
  v = noNaN(v);
  if (v == _z) return v;
  _z = v;
  invalidatePosition();
  return v;
}

double Object3D::get_rotationX() const { return _rotationX * MathConsts::RADIANS_TO_DEGREES; }
double Object3D::get_rotationY() const { return _rotationY * MathConsts::RADIANS_TO_DEGREES; }
double Object3D::get_rotationZ() const { return _rotationZ * MathConsts::RADIANS_TO_DEGREES; }

// The comparison is made in degrees, the unit of the property, while the field takes radians: 90
// is stored as about 1.5708.
double Object3D::set_rotationX(double v) {
  v = noNaN(v);
  if (v == get_rotationX()) return v;
  _rotationX = v * MathConsts::DEGREES_TO_RADIANS;
  invalidateRotation();
  return v;
}
double Object3D::set_rotationY(double v) {
  v = noNaN(v);
  if (v == get_rotationY()) return v;
  _rotationY = v * MathConsts::DEGREES_TO_RADIANS;
  invalidateRotation();
  return v;
}
double Object3D::set_rotationZ(double v) {
  v = noNaN(v);
  if (v == get_rotationZ()) return v;
  _rotationZ = v * MathConsts::DEGREES_TO_RADIANS;
  invalidateRotation();
  return v;
}

double Object3D::set_scaleX(double v) {
  v = noNaN(v);
  if (v == _scaleX) return v;
  _scaleX = v;
  invalidateScale();
  return v;
}
double Object3D::set_scaleY(double v) {
  v = noNaN(v);
  if (v == _scaleY) return v;
  _scaleY = v;
  invalidateScale();
  return v;
}
double Object3D::set_scaleZ(double v) {
  v = noNaN(v);
  if (v == _scaleZ) return v;
  _scaleZ = v;
  invalidateScale();
  return v;
}

// One vector is reused for every call, so a caller that keeps it sees it overwritten by the next
// read. Editing it does not turn the object; that takes set_eulers.
Object3D::Vector3DPtr Object3D::get_eulers() {
  if (!_eulers) _eulers = std::make_shared<Vector3D>();
  _eulers->setTo(get_rotationX(), get_rotationY(), get_rotationZ());
  return _eulers;
}

Object3D::Vector3DPtr Object3D::set_eulers(const Vector3DPtr& v) {
  const Vector3D& e = rt::deref(v);
  _rotationX = e.x * MathConsts::DEGREES_TO_RADIANS;
  _rotationY = e.y * MathConsts::DEGREES_TO_RADIANS;
  _rotationZ = e.z * MathConsts::DEGREES_TO_RADIANS;
  invalidateRotation();
  return v;
}

const Object3D::Matrix3DPtr& Object3D::get_transform() {
  // Must come before the test of _transformPublished: a pending composition happens in this call
  // and lowers that flag.
  const double* m = localMatrix();
  if (!_transform) _transform = std::make_shared<Matrix3D>();
  if (!_transformPublished) {
    // The numbers are copied into the existing matrix object, so holders of the pointer see the
    // new values once somebody reads the transform again.
    std::copy(m, m + 16, _transform->raw().begin());
    _transformPublished = true;
  }
  return _transform;
}

void Object3D::storeDecomposed(const Matrix3D& given) {
  // The decomposition works on a copy: the caller's matrix is never
  // touched, and a zero first element is nudged so that it decomposes.
  std::array<double, 16> a = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A matrix whose list is not 16 numbers long is skipped, and the identity is decomposed in its
  // place.
  if (given.raw().size() == 16) std::copy(given.raw().begin(), given.raw().end(), a.begin());
  if (a[0] == 0) a[0] = _smallestNumber;
  Vector3D t, r, s;
  Matrix3D::decomposeRaw(a.data(), t, r, s);
  double px = t.x, py = t.y, pz = t.z;
  if (!_pivotZero) {
    // The composed translation is position + pivot − (rotation·scale)·pivot.
    const Vector3D& p = *_pivotPoint;
    px += a[0] * p.x + a[4] * p.y + a[8] * p.z - p.x;
    py += a[1] * p.x + a[5] * p.y + a[9] * p.z - p.y;
    pz += a[2] * p.x + a[6] * p.y + a[10] * p.z - p.z;
  }
  // Each of the three groups is compared on its own, so a matrix that only moves the object raises
  // no rotation or scale event. The groups are also stored one after another: a position listener
  // runs while rotation and scale still hold their earlier values.
  if (differs(_x, px) || differs(_y, py) || differs(_z, pz)) {
    _x = px;
    _y = py;
    _z = pz;
    invalidatePosition();
  }
  if (differs(_rotationX, r.x) || differs(_rotationY, r.y) || differs(_rotationZ, r.z)) {
    // The decomposed angles are radians already and go into the fields without conversion.
    _rotationX = r.x;
    _rotationY = r.y;
    _rotationZ = r.z;
    invalidateRotation();
  }
  if (differs(_scaleX, s.x) || differs(_scaleY, s.y) || differs(_scaleZ, s.z)) {
    _scaleX = s.x;
    _scaleY = s.y;
    _scaleZ = s.z;
    invalidateScale();
  }
}

// The matrix itself is not kept, just the position, rotation and scale drawn from it, so a shear
// in it does not come back from get_transform.
Object3D::Matrix3DPtr Object3D::set_transform(const Matrix3DPtr& m) {
  storeDecomposed(rt::deref(m));
  return m;
}

Object3D::Vector3DPtr Object3D::set_pivotPoint(const Vector3DPtr& p) {
  // A private copy, so later edits to the caller's vector do not move the pivot.
  _pivotPoint = rt::deref(p).clone();
  invalidatePivot();
  return p;
}

// Reads the composed translation, pivot included, so with a pivot, rotation or scale can make it
// differ from x, y and z. The vector is new on each call, and editing it leaves the object where
// it is.
Object3D::Vector3DPtr Object3D::get_position() {
  const double* m = localMatrix();
  return std::make_shared<Vector3D>(m[12], m[13], m[14], m[15]);
}

Object3D::Vector3DPtr Object3D::set_position(const Vector3DPtr& p) {
  const Vector3D& v = rt::deref(p);
  _x = v.x;
  _y = v.y;
  _z = v.z;
  // Invalidates even when the values are the same, unlike moveTo.
  invalidatePosition();
  return p;
}

// The direction vectors go through get_transform, so changes still pending are composed first.
Object3D::Vector3DPtr Object3D::get_forwardVector() { return Matrix3DUtils::getForward(get_transform()); }
Object3D::Vector3DPtr Object3D::get_rightVector() { return Matrix3DUtils::getRight(get_transform()); }
Object3D::Vector3DPtr Object3D::get_upVector() { return Matrix3DUtils::getUp(get_transform()); }
Object3D::Vector3DPtr Object3D::get_backVector() {
  auto v = get_forwardVector();
  v->negate();
  return v;
}
Object3D::Vector3DPtr Object3D::get_leftVector() {
  auto v = get_rightVector();
  v->negate();
  return v;
}
Object3D::Vector3DPtr Object3D::get_downVector() {
  auto v = get_upVector();
  v->negate();
  return v;
}

// Multiplies the current scale rather than replacing it: calling it with 2 and then 3 makes the
// object six times as large.
void Object3D::scale(double factor) {
  _scaleX *= factor;
  _scaleY *= factor;
  _scaleZ *= factor;
  invalidateScale();
}

// All six moves run along the object's own axes through translateLocal, which is virtual, so an
// override there changes them too. Scale counts: with scaleZ 3, moveForward(2) covers 6 units of
// the parent's space.
void Object3D::moveForward(double d) { translateLocal(std::make_shared<Vector3D>(0, 0, 1), d); }
void Object3D::moveBackward(double d) { translateLocal(std::make_shared<Vector3D>(0, 0, 1), -d); }
void Object3D::moveRight(double d) { translateLocal(std::make_shared<Vector3D>(1, 0, 0), d); }
void Object3D::moveLeft(double d) { translateLocal(std::make_shared<Vector3D>(1, 0, 0), -d); }
void Object3D::moveUp(double d) { translateLocal(std::make_shared<Vector3D>(0, 1, 0), d); }
void Object3D::moveDown(double d) { translateLocal(std::make_shared<Vector3D>(0, 1, 0), -d); }

void Object3D::moveTo(double dx, double dy, double dz) {
  if (_x == dx && _y == dy && _z == dz) return;
  _x = dx;
  _y = dy;
  _z = dz;
  invalidatePosition();
}

void Object3D::movePivot(double dx, double dy, double dz) {
  // The pivot vector may not have been made yet, since it is created on first need.
  if (!_pivotPoint) _pivotPoint = std::make_shared<Vector3D>();
  _pivotPoint->x += dx;
  _pivotPoint->y += dy;
  _pivotPoint->z += dz;
  invalidatePivot();
}

// Moves in the parent's space, whatever the object's rotation. The axis gives just a direction:
// along (0, 3, 4) its length is 5, so a distance of 10 gives k = 2 and a move of (0, 6, 8).
void Object3D::translate(const Vector3DPtr& axis, double distance) {
  const Vector3D& a = rt::deref(axis);
  const double len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  if (len == 0) return;  // no direction to move along
  const double k = distance / len;
  _x += a.x * k;
  _y += a.y * k;
  _z += a.z * k;
  invalidatePosition();
}

void Object3D::translateLocal(const Vector3DPtr& axis, double distance) {
  const Vector3D& a = rt::deref(axis);
  const double len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  if (len == 0) return;
  const double k = distance / len;
  const double ox = a.x * k, oy = a.y * k, oz = a.z * k;
  // The offset in local space, carried into the parent's space by the
  // rotation and scale of the local matrix.
  const double* m = localMatrix();
  // Only the upper 3 × 3 is applied; m[12] to m[14] stay out, because an offset is a direction and
  // not a point. Reading the matrix above also lowered any raised flags, so each call here
  // announces its own move.
  _x += m[0] * ox + m[4] * oy + m[8] * oz;
  _y += m[1] * ox + m[5] * oy + m[9] * oz;
  _z += m[2] * ox + m[6] * oy + m[10] * oz;
  invalidatePosition();
}

// Pitch, yaw and roll turn about the object's own x, y and z axes through the virtual rotate.
void Object3D::pitch(double degrees) { rotate(std::make_shared<Vector3D>(1, 0, 0), degrees); }
void Object3D::yaw(double degrees) { rotate(std::make_shared<Vector3D>(0, 1, 0), degrees); }
void Object3D::roll(double degrees) { rotate(std::make_shared<Vector3D>(0, 0, 1), degrees); }

// Sets absolute angles in degrees, where rotate adds a turn to the current ones.
void Object3D::rotateTo(double ax, double ay, double az) {
  _rotationX = ax * MathConsts::DEGREES_TO_RADIANS;
  _rotationY = ay * MathConsts::DEGREES_TO_RADIANS;
  _rotationZ = az * MathConsts::DEGREES_TO_RADIANS;
  invalidateRotation();
}

void Object3D::rotate(const Vector3DPtr& axis, double degrees) {
  rt::deref(axis);
  // The turn is about the object's own axis: it acts before the current
  // rotation, and the composed rotation is taken apart again.
  auto m = std::make_shared<Matrix3D>();
  // Composed with no translation and unit scale, so that the decomposition yields pure rotation
  // angles and the stored position and scale stay untouched.
  compose(m->raw().data(), 0, 0, 0, _rotationX, _rotationY, _rotationZ, 1, 1, 1);
  m->prependRotation(degrees, axis);
  const auto parts = m->decompose();
  // decompose returns translation, rotation and scale in that order; index 1 holds the Euler
  // angles in radians.
  _rotationX = parts[1]->x;
  _rotationY = parts[1]->y;
  _rotationZ = parts[1]->z;
  invalidateRotation();
}

// Builds three perpendicular axes with z towards the target, puts the current scale back on them,
// and lets storeDecomposed turn the result into angles.
void Object3D::lookAt(const Vector3DPtr& target, const Vector3DPtr& upAxis) {
  const Vector3D& t = rt::deref(target);
  auto up = upAxis ? upAxis : std::make_shared<Vector3D>(0, 1, 0);
  auto zAxis = std::make_shared<Vector3D>(t);
  auto pos = get_position();
  // Measured from the composed position, so a pivot's shift is part of the line of sight.
  zAxis->setTo(t.x - pos->x, t.y - pos->y, t.z - pos->z);
  // A target at the object's own place gives no direction: building the
  // basis from it would wipe the scale.
  if (zAxis->normalize() == 0) return;
  auto xAxis = up->crossProduct(zAxis);
  // Looking along the up axis leaves no sideways direction: fall back to
  // the one across the z axis.
  if (xAxis->get_length() < 0.05) xAxis = up->crossProduct(Vector3D::get_Z_AXIS());
  // The cross product shortens as the view nears the up axis, so it has to be brought to unit
  // length before the scale is applied. For a target straight above and the default up axis, the
  // fallback gives x = (1, 0, 0), and y below becomes (0, 0, -1).
  xAxis->normalize();
  auto yAxis = zAxis->crossProduct(xAxis);
  std::vector<double> raw{_scaleX * xAxis->x, _scaleX * xAxis->y, _scaleX * xAxis->z, 0,
                          _scaleY * yAxis->x, _scaleY * yAxis->y, _scaleY * yAxis->z, 0,
                          _scaleZ * zAxis->x, _scaleZ * zAxis->y, _scaleZ * zAxis->z, 0,
                          _x,                 _y,                 _z,                 1};
  // The translation here is the position components themselves, so the
  // pivot plays no part in taking it apart again.
  const bool pivotZero = _pivotZero;
  // The real value is put back right after the call. Without this switch storeDecomposed would
  // take a pivot shift out of a translation that never had one, and the object would move.
  _pivotZero = true;
  storeDecomposed(Matrix3D(raw));
  _pivotZero = pivotZero;
  // Angles (x, y, z) and (x − 180, 180 − y, z − 180) describe the same orientation, so this
  // changes the numbers and not the view. For example, (180, 0, 180) becomes (0, 180, 0), a plain
  // turn about y.
  if (zAxis->z < 0) {
    set_rotationY(180 - get_rotationY());
    set_rotationX(get_rotationX() - 180);
    set_rotationZ(get_rotationZ() - 180);
  }
}

std::shared_ptr<Object3D> Object3D::clone() {
  auto copy = std::make_shared<Object3D>();
  // The pivot goes in before the transform, because storeDecomposed needs it to work out the
  // position. Set afterwards, it would shift the copy whenever rotation or scale is present.
  copy->set_pivotPoint(get_pivotPoint());
  copy->set_transform(get_transform());
  copy->set_name(get_name());
  return copy;
}

void Object3D::updateTransform() {
  double* m = _localM;
  compose(m, _x, _y, _z, _rotationX, _rotationY, _rotationZ, _scaleX, _scaleY, _scaleZ);
  if (!_pivotZero) {
    const Vector3D& p = *_pivotPoint;
    // Shifts the translation so that the pivot lands on position + pivot under any rotation and
    // scale. With position 0, pivot (1, 0, 0), scaleX 2 and no rotation, m[12] is 0 + 1 − 2 = −1,
    // and the pivot maps to 2 · 1 − 1 = 1.
    m[12] += p.x - (m[0] * p.x + m[4] * p.y + m[8] * p.z);
    m[13] += p.y - (m[1] * p.x + m[5] * p.y + m[9] * p.z);
    m[14] += p.z - (m[2] * p.x + m[6] * p.y + m[10] * p.z);
  }
  // With the flags lowered, the next change of each kind is announced again.
  _transformDirty = _positionDirty = _rotationDirty = _scaleDirty = false;
  // Tells get_transform that the matrix it handed out is behind _localM.
  _transformPublished = false;
}

// Recomputes the shortcut that lets composition skip the pivot. Needed after any edit of the
// vector from get_pivotPoint, which by itself marks nothing. A pivot change sends no event.
void Object3D::invalidatePivot() {
  _pivotZero = !_pivotPoint || (_pivotPoint->x == 0 && _pivotPoint->y == 0 && _pivotPoint->z == 0);
  invalidateTransform();
}

void Object3D::invalidatePosition() {
  if (_positionDirty) return;
  // Flag and transform are marked before listeners run, so a listener that reads the matrix gets
  // the new position. That read lowers the flag, and a later change is announced anew.
  _positionDirty = true;
  invalidateTransform();
  if (_listenToPositionChanged) notifyPositionChanged();
}
void Object3D::invalidateRotation() {
  if (_rotationDirty) return;
  _rotationDirty = true;
  invalidateTransform();
  if (_listenToRotationChanged) notifyRotationChanged();
}
void Object3D::invalidateScale() {
  if (_scaleDirty) return;
  _scaleDirty = true;
  invalidateTransform();
  if (_listenToScaleChanged) notifyScaleChanged();
}

// The event is made once and sent again on later changes. The type counts only at that first call,
// so each cache must stay paired with one type.
void Object3D::dispatchCached(std::shared_ptr<events::Object3DEvent>& cache, const char* type) {
  if (!cache) cache = std::make_shared<events::Object3DEvent>(type, std::static_pointer_cast<Object3D>(shared_from_this()));
  dispatchEvent(cache);
}

void Object3D::notifyPositionChanged() { dispatchCached(_positionChanged, events::Object3DEvent::POSITION_CHANGED); }
void Object3D::notifyRotationChanged() { dispatchCached(_rotationChanged, events::Object3DEvent::ROTATION_CHANGED); }
void Object3D::notifyScaleChanged() { dispatchCached(_scaleChanged, events::Object3DEvent::SCALE_CHANGED); }

void Object3D::addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture, int priority,
                                bool useWeakReference) {
  EventDispatcher::addEventListener(type, listener, useCapture, priority, useWeakReference);
  // These flags spare the invalidate methods a listener lookup on every change.
  if (type == events::Object3DEvent::POSITION_CHANGED) _listenToPositionChanged = true;
  else if (type == events::Object3DEvent::ROTATION_CHANGED) _listenToRotationChanged = true;
  else if (type == events::Object3DEvent::SCALE_CHANGED) _listenToScaleChanged = true;
}

void Object3D::removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture) {
  EventDispatcher::removeEventListener(type, listener, useCapture);
  // The flag stays up while another listener for the same type remains.
  if (hasEventListener(type)) return;
  if (type == events::Object3DEvent::POSITION_CHANGED) _listenToPositionChanged = false;
  else if (type == events::Object3DEvent::ROTATION_CHANGED) _listenToRotationChanged = false;
  else if (type == events::Object3DEvent::SCALE_CHANGED) _listenToScaleChanged = false;
}

// Registers members under the names given as strings; a renamed C++ method needs its pointer
// changed here, while the string can stay as it is.
QN_REGISTER_CLASS(Object3D, "q3d.core.base.Object3D", library::assets::NamedAssetBase) {
  c.ctor<>();
  c.field("extra", &Object3D::extra);
  c.prop("x", &Object3D::get_x, &Object3D::set_x);
  c.prop("y", &Object3D::get_y, &Object3D::set_y);
  c.prop("z", &Object3D::get_z, &Object3D::set_z);
  c.prop("rotationX", &Object3D::get_rotationX, &Object3D::set_rotationX);
  c.prop("rotationY", &Object3D::get_rotationY, &Object3D::set_rotationY);
  c.prop("rotationZ", &Object3D::get_rotationZ, &Object3D::set_rotationZ);
  c.prop("scaleX", &Object3D::get_scaleX, &Object3D::set_scaleX);
  c.prop("scaleY", &Object3D::get_scaleY, &Object3D::set_scaleY);
  c.prop("scaleZ", &Object3D::get_scaleZ, &Object3D::set_scaleZ);
  c.prop("eulers", &Object3D::get_eulers, &Object3D::set_eulers);
  c.prop("transform", &Object3D::get_transform, &Object3D::set_transform);
  c.prop("pivotPoint", &Object3D::get_pivotPoint, &Object3D::set_pivotPoint);
  c.prop("position", &Object3D::get_position, &Object3D::set_position);
  c.prop("forwardVector", &Object3D::get_forwardVector);
  c.prop("rightVector", &Object3D::get_rightVector);
  c.prop("upVector", &Object3D::get_upVector);
  c.prop("backVector", &Object3D::get_backVector);
  c.prop("leftVector", &Object3D::get_leftVector);
  c.prop("downVector", &Object3D::get_downVector);
  c.prop("zOffset", &Object3D::get_zOffset, &Object3D::set_zOffset);
  c.method("scale", &Object3D::scale);
  c.method("moveForward", &Object3D::moveForward);
  c.method("moveBackward", &Object3D::moveBackward);
  c.method("moveRight", &Object3D::moveRight);
  c.method("moveLeft", &Object3D::moveLeft);
  c.method("moveUp", &Object3D::moveUp);
  c.method("moveDown", &Object3D::moveDown);
  c.method("moveTo", &Object3D::moveTo);
  c.method("movePivot", &Object3D::movePivot);
  c.method("translate", &Object3D::translate);
  c.method("translateLocal", &Object3D::translateLocal);
  c.method("pitch", &Object3D::pitch);
  c.method("yaw", &Object3D::yaw);
  c.method("roll", &Object3D::roll);
  c.method("rotateTo", &Object3D::rotateTo);
  c.method("rotate", &Object3D::rotate);
  c.method("lookAt", &Object3D::lookAt);
  c.method("clone", &Object3D::clone);
  c.method("dispose", &Object3D::dispose);
  c.method("disposeAsset", &Object3D::disposeAsset);
  c.method("invalidateTransform", &Object3D::invalidateTransform);
  c.method("updateTransform", &Object3D::updateTransform);
  c.method("invalidatePivot", &Object3D::invalidatePivot);
  c.method("invalidatePosition", &Object3D::invalidatePosition);
  c.method("invalidateRotation", &Object3D::invalidateRotation);
  c.method("invalidateScale", &Object3D::invalidateScale);
  c.method("notifyPositionChanged", &Object3D::notifyPositionChanged);
  c.method("notifyRotationChanged", &Object3D::notifyRotationChanged);
  c.method("notifyScaleChanged", &Object3D::notifyScaleChanged);
}

}  // namespace q3d::core::base
