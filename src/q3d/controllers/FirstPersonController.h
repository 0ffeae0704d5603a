#pragma once

#include "q3d/controllers/ControllerBase.h"

namespace q3d::controllers {

// Turns its target by a pan (heading round the vertical axis, no limits)
// and a tilt (round the target's x axis, within limits), both in degrees
// and eased as the hover controller eases them, and moves it by the
// walking and sideways distances queued since the last update. In fly
// mode a walk follows the target's own facing; otherwise it stays
// horizontal, in the requested heading.
class FirstPersonController : public ControllerBase {
  QN_OBJECT(FirstPersonController)
 public:
  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_PAN_ANGLE = 0;
  static constexpr double DEFAULT_TILT_ANGLE = 90;
  static constexpr double DEFAULT_MIN_TILT_ANGLE = -90;
  static constexpr double DEFAULT_MAX_TILT_ANGLE = 90;
  static constexpr int DEFAULT_STEPS = 8;
  static constexpr bool DEFAULT_WRAP_PAN_ANGLE = false;

  explicit FirstPersonController(const std::shared_ptr<entities::Entity>& targetObject = nullptr,
                                 double panAngle = DEFAULT_PAN_ANGLE, double tiltAngle = DEFAULT_TILT_ANGLE,
                                 double minTiltAngle = DEFAULT_MIN_TILT_ANGLE,
                                 double maxTiltAngle = DEFAULT_MAX_TILT_ANGLE, int steps = DEFAULT_STEPS,
                                 bool wrapPanAngle = DEFAULT_WRAP_PAN_ANGLE);

  int get_steps() const { return _steps; }
  int set_steps(int v);
  double get_panAngle() const { return _panAngle; }
  double set_panAngle(double v);
  double get_tiltAngle() const { return _tiltAngle; }
  // Returns the angle clamped into the limits.
  double set_tiltAngle(double v);
  double get_minTiltAngle() const { return _minTiltAngle; }
  double set_minTiltAngle(double v);
  double get_maxTiltAngle() const { return _maxTiltAngle; }
  double set_maxTiltAngle(double v);
  bool get_wrapPanAngle() const { return _wrapPanAngle; }
  bool set_wrapPanAngle(bool v);
  double get_currentPanAngle() const { return _currentPanAngle; }
  double get_currentTiltAngle() const { return _currentTiltAngle; }

  // Distances add up until the next update. A NaN distance is ignored: it
  // would stop the walk for good.
  void incrementWalk(double distance);
  void incrementStrafe(double distance);
  // Needs a target ("Null Object Reference" after the easing step; the
  // queued distances then stay queued).
  void update(bool interpolate = true) override;

  bool fly = false;

 private:
  double _currentPanAngle = 0;
  double _currentTiltAngle = 90;
  double _panAngle = 0;
  double _tiltAngle = 90;
  double _minTiltAngle = -90;
  double _maxTiltAngle = 90;
  int _steps = 8;
  double _walkIncrement = 0;
  double _strafeIncrement = 0;
  bool _wrapPanAngle = false;
};

}  // namespace q3d::controllers
