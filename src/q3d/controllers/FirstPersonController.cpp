/*
 * Keeps requested angles apart from applied ones and lets each update carry the applied pair a
 * step closer. Setters and increments only store values and call notifyUpdate; the target itself
 * is touched in update alone. There the rotation is written first, then the queued distances are
 * spent and reset to zero. AngleEasing supplies the clamping, comparing and stepping.
 */
#include "q3d/controllers/FirstPersonController.h"

#include <cmath>

#include "q3d/controllers/AngleEasing.h"
#include "q3d/entities/Entity.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::controllers {

FirstPersonController::FirstPersonController(const std::shared_ptr<entities::Entity>& targetObject, double panAngle,
                                             double tiltAngle, double minTiltAngle, double maxTiltAngle, int steps,
                                             bool wrapPanAngle)
    : ControllerBase(targetObject) {
  // The tilt is set before its limits, so it first meets the default range: a tilt of 120 with a
  // maximum of 150 is cut to 90 and stays there.
  set_panAngle(panAngle);
  set_tiltAngle(tiltAngle);
  set_minTiltAngle(minTiltAngle);
  set_maxTiltAngle(maxTiltAngle);
  set_steps(steps);
  set_wrapPanAngle(wrapPanAngle);
  // Starting the applied angles at the requested ones leaves nothing to ease, so the first update
  // takes the starting pose at once.
  _currentPanAngle = _panAngle;
  _currentTiltAngle = _tiltAngle;
}

int FirstPersonController::set_steps(int v) {
  // At least 1 keeps the easing divisor, steps + 1, at 2 or more; a request for 0 stores and
  // returns 1.
  if (v < 1) v = 1;
  if (v != _steps) {
    _steps = v;
    notifyUpdate();
  }
  return v;
}

double FirstPersonController::set_panAngle(double v) {
  if (AngleEasing::differs(v, _panAngle)) {
    _panAngle = v;
    notifyUpdate();
  }
  return v;
}

double FirstPersonController::set_tiltAngle(double v) {
  v = AngleEasing::clamp(v, _minTiltAngle, _maxTiltAngle);
  if (AngleEasing::differs(v, _tiltAngle)) {
    _tiltAngle = v;
    notifyUpdate();
  }
  return v;
}

double FirstPersonController::set_minTiltAngle(double v) {
  if (!AngleEasing::differs(v, _minTiltAngle)) return v;
  _minTiltAngle = v;
  // Clamps the stored tilt again under the new limit. Raising the minimum to 10 with a tilt of 0
  // moves it to 10 and queues an update; a tilt already inside the range queues nothing.
  set_tiltAngle(_tiltAngle);
  return v;
}

double FirstPersonController::set_maxTiltAngle(double v) {
  if (!AngleEasing::differs(v, _maxTiltAngle)) return v;
  _maxTiltAngle = v;
  set_tiltAngle(_tiltAngle);
  return v;
}

bool FirstPersonController::set_wrapPanAngle(bool v) {
  if (v != _wrapPanAngle) {
    _wrapPanAngle = v;
    notifyUpdate();
  }
  return v;
}

void FirstPersonController::incrementWalk(double distance) {
  if (distance == 0 || std::isnan(distance)) return;
  _walkIncrement += distance;
  notifyUpdate();
}

void FirstPersonController::incrementStrafe(double distance) {
  if (distance == 0 || std::isnan(distance)) return;
  _strafeIncrement += distance;
  notifyUpdate();
}

void FirstPersonController::update(bool interpolate) {
  if (AngleEasing::pending(_panAngle, _tiltAngle, _currentPanAngle, _currentTiltAngle)) {
    // Queued before the step, so even the step that reaches the goal asks for one more pass; that
    // pass finds nothing pending and the chain ends.
    notifyUpdate();
    // The step may rewrite the requested pan as well: with wrapping, 370 becomes 10, and an
    // applied pan of 0 then eases up by 10 degrees. With 8 steps a turn from 0 to 90 goes to 10,
    // then to about 18.9.
    AngleEasing::step(_panAngle, _tiltAngle, _currentPanAngle, _currentTiltAngle, _steps, _wrapPanAngle, interpolate);
  }
  auto& target = rt::deref(_targetObject);
  target.set_rotationX(_currentTiltAngle);
  target.set_rotationY(_currentPanAngle);
  if (!std::isnan(_walkIncrement)) {
    if (fly) {
      target.moveForward(_walkIncrement);
    } else {
      // Walking goes in the requested heading, also while the view still
      // turns toward it.
      const double a = _panAngle * M_PI / 180;
      // Pan 0 walks along +z and pan 90 along +x: a distance of 10 at 90 degrees adds 10 to x and
      // practically nothing to z. The y coordinate is left alone.
      target.set_x(target.get_x() + _walkIncrement * std::sin(a));
      target.set_z(target.get_z() + _walkIncrement * std::cos(a));
    }
    _walkIncrement = 0;
  }
  if (!std::isnan(_strafeIncrement)) {
    target.moveRight(_strafeIncrement);
    _strafeIncrement = 0;
  }
}

QN_REGISTER_CLASS(FirstPersonController, "q3d.controllers.FirstPersonController", ControllerBase) {
  using F = FirstPersonController;
  c.ctor<std::shared_ptr<entities::Entity>, double, double, double, double, int, bool>(
      rt::declared, F::DEFAULT_PAN_ANGLE, F::DEFAULT_TILT_ANGLE, F::DEFAULT_MIN_TILT_ANGLE, F::DEFAULT_MAX_TILT_ANGLE,
      F::DEFAULT_STEPS, F::DEFAULT_WRAP_PAN_ANGLE);
  c.field("fly", &FirstPersonController::fly);
  c.prop("steps", &FirstPersonController::get_steps, &FirstPersonController::set_steps);
  c.prop("panAngle", &FirstPersonController::get_panAngle, &FirstPersonController::set_panAngle);
  c.prop("tiltAngle", &FirstPersonController::get_tiltAngle, &FirstPersonController::set_tiltAngle);
  c.prop("minTiltAngle", &FirstPersonController::get_minTiltAngle, &FirstPersonController::set_minTiltAngle);
  c.prop("maxTiltAngle", &FirstPersonController::get_maxTiltAngle, &FirstPersonController::set_maxTiltAngle);
  c.prop("wrapPanAngle", &FirstPersonController::get_wrapPanAngle, &FirstPersonController::set_wrapPanAngle);
  c.method("incrementWalk", &FirstPersonController::incrementWalk);
  c.method("incrementStrafe", &FirstPersonController::incrementStrafe);
}

}  // namespace q3d::controllers
