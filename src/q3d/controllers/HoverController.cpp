/*
 * Turns pan, tilt and distance into a position round a centre, then hands over to LookAtController
 * to aim the target. Setters clamp and store the requested values and queue an update; update
 * eases the applied angles toward them and computes the position from the applied ones. Distance
 * and yFactor are not eased, so a change to either shows in full at the next update.
 */
#include "q3d/controllers/HoverController.h"

#include <cmath>

#include "q3d/controllers/AngleEasing.h"
#include "q3d/entities/Entity.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::controllers {

HoverController::HoverController(const std::shared_ptr<entities::Entity>& targetObject,
                                 const ContainerPtr& lookAtObject, double panAngle, double tiltAngle, double distance,
                                 double minTiltAngle, double maxTiltAngle, double minPanAngle, double maxPanAngle,
                                 int steps, double yFactor, bool wrapPanAngle)
    : LookAtController(targetObject, lookAtObject) {
  // In this order, so that each angle meets the default limits of the
  // other kind before its own are set.
  set_distance(distance);
  // For example, a tilt of 120 passed with a maximum of 150 is cut to the default 90 here, and
  // widening the limit afterwards does not bring it back. The default pan limits are infinite, so
  // a pan is cut only by the limits passed with it.
  set_panAngle(panAngle);
  set_tiltAngle(tiltAngle);
  set_minPanAngle(minPanAngle);
  set_maxPanAngle(maxPanAngle);
  set_minTiltAngle(minTiltAngle);
  set_maxTiltAngle(maxTiltAngle);
  set_steps(steps);
  set_yFactor(yFactor);
  set_wrapPanAngle(wrapPanAngle);
  // The first update places the target without easing.
  _currentPanAngle = _panAngle;
  _currentTiltAngle = _tiltAngle;
}

int HoverController::set_steps(int v) {
  // Keeps the easing divisor, steps + 1, at 2 or more.
  if (v < 1) v = 1;
  if (v != _steps) {
    _steps = v;
    notifyUpdate();
  }
  return v;
}

double HoverController::set_panAngle(double v) {
  if (std::isnan(v)) v = 0;
  // The 0 that replaces a NaN is clamped too: with limits of 30 and 60 a NaN ends as 30.
  v = AngleEasing::clamp(v, _minPanAngle, _maxPanAngle);
  if (AngleEasing::differs(v, _panAngle)) {
    _panAngle = v;
    notifyUpdate();
  }
  return v;
}

double HoverController::set_tiltAngle(double v) {
  if (std::isnan(v)) v = 0;
  v = AngleEasing::clamp(v, _minTiltAngle, _maxTiltAngle);
  if (AngleEasing::differs(v, _tiltAngle)) {
    _tiltAngle = v;
    notifyUpdate();
  }
  return v;
}

namespace {
// Stores a changed setting and queues an update.
template <class V, class F>
V changeSetting(V& member, V v, F notify) {
  // The casts let one template serve the bool and double settings; false and true compare as 0 and
  // 1.
  if (AngleEasing::differs(static_cast<double>(member), static_cast<double>(v))) {
    member = v;
    notify();
  }
  return v;
}
}  // namespace

double HoverController::set_distance(double v) { return changeSetting(_distance, v, [this] { notifyUpdate(); }); }
double HoverController::set_yFactor(double v) { return changeSetting(_yFactor, v, [this] { notifyUpdate(); }); }
bool HoverController::set_wrapPanAngle(bool v) { return changeSetting(_wrapPanAngle, v, [this] { notifyUpdate(); }); }

double HoverController::set_minPanAngle(double v) {
  if (v == _minPanAngle) return v;
  _minPanAngle = v;
  // Brings the stored pan inside the new range: raising the minimum to 30 with a pan of 0 requests
  // 30, and the target glides there. If the pan already fits, nothing is queued.
  set_panAngle(AngleEasing::clamp(_panAngle, _minPanAngle, _maxPanAngle));
  return v;
}

double HoverController::set_maxPanAngle(double v) {
  if (v == _maxPanAngle) return v;
  _maxPanAngle = v;
  set_panAngle(AngleEasing::clamp(_panAngle, _minPanAngle, _maxPanAngle));
  return v;
}

double HoverController::set_minTiltAngle(double v) {
  if (v == _minTiltAngle) return v;
  _minTiltAngle = v;
  // If the minimum ends up above the maximum, clamp lets the minimum win: limits of 50 and 20 turn
  // every ordinary tilt into 50.
  set_tiltAngle(AngleEasing::clamp(_tiltAngle, _minTiltAngle, _maxTiltAngle));
  return v;
}

double HoverController::set_maxTiltAngle(double v) {
  if (v == _maxTiltAngle) return v;
  _maxTiltAngle = v;
  set_tiltAngle(AngleEasing::clamp(_tiltAngle, _minTiltAngle, _maxTiltAngle));
  return v;
}

void HoverController::update(bool interpolate) {
  if (AngleEasing::pending(_panAngle, _tiltAngle, _currentPanAngle, _currentTiltAngle)) {
    // Comes before the step, so the pass that reaches the goal still queues one more, which finds
    // nothing pending and queues no other.
    notifyUpdate();
    AngleEasing::step(_panAngle, _tiltAngle, _currentPanAngle, _currentTiltAngle, _steps, _wrapPanAngle, interpolate);
  }
  // The centre is where the target is turned to: a look-at object in a
  // scene is taken at its scene position, as the aim takes it.
  Vector3DPtr centre = _origin;
  // With neither an object nor a point set, the orbit runs round _origin, but the aiming at the
  // end then has nothing to turn to and leaves the rotation alone.
  if (_lookAtObject) centre = _lookAtObject->get_scene() ? _lookAtObject->get_scenePosition() : _lookAtObject->get_position();
  else if (_lookAtPosition) centre = _lookAtPosition;
  const double p = _currentPanAngle * M_PI / 180, t = _currentTiltAngle * M_PI / 180;
  auto& target = rt::deref(_targetObject);
  // Read out before the target moves, so all three axes use the same centre even if moving the
  // target alters that vector.
  const double cx = centre->x, cy = centre->y, cz = centre->z;
  // With distance 1000, pan 90, tilt 30 and yFactor 2, x gains about 866, z practically nothing
  // and y 1000 * 0.5 * 2 = 1000. The true distance equals the setting only when yFactor is 1 or
  // -1, or the tilt is 0.
  target.set_x(cx + _distance * std::sin(p) * std::cos(t));
  target.set_z(cz + _distance * std::cos(p) * std::cos(t));
  target.set_y(cy + _distance * std::sin(t) * _yFactor);
  // Has to follow the move, since the direction to the centre depends on where the target now
  // stands.
  LookAtController::update();
}

QN_REGISTER_CLASS(HoverController, "q3d.controllers.HoverController", LookAtController) {
  using H = HoverController;
  // The tilt limits come before the pan limits in this list, as in the constructor.
  c.ctor<std::shared_ptr<entities::Entity>, H::ContainerPtr, double, double, double, double, double, double, double,
         int, double, bool>(rt::declared, rt::declared, H::DEFAULT_PAN_ANGLE, H::DEFAULT_TILT_ANGLE,
                            H::DEFAULT_DISTANCE, H::DEFAULT_MIN_TILT_ANGLE, H::DEFAULT_MAX_TILT_ANGLE, -H::NO_LIMIT,
                            H::NO_LIMIT, H::DEFAULT_STEPS, H::DEFAULT_Y_FACTOR, H::DEFAULT_WRAP_PAN_ANGLE);
  c.prop("steps", &HoverController::get_steps, &HoverController::set_steps);
  c.prop("panAngle", &HoverController::get_panAngle, &HoverController::set_panAngle);
  c.prop("tiltAngle", &HoverController::get_tiltAngle, &HoverController::set_tiltAngle);
  c.prop("distance", &HoverController::get_distance, &HoverController::set_distance);
  c.prop("minPanAngle", &HoverController::get_minPanAngle, &HoverController::set_minPanAngle);
  c.prop("maxPanAngle", &HoverController::get_maxPanAngle, &HoverController::set_maxPanAngle);
  c.prop("minTiltAngle", &HoverController::get_minTiltAngle, &HoverController::set_minTiltAngle);
  c.prop("maxTiltAngle", &HoverController::get_maxTiltAngle, &HoverController::set_maxTiltAngle);
  c.prop("yFactor", &HoverController::get_yFactor, &HoverController::set_yFactor);
  c.prop("wrapPanAngle", &HoverController::get_wrapPanAngle, &HoverController::set_wrapPanAngle);
}

}  // namespace q3d::controllers
