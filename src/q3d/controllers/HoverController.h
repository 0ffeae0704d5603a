#pragma once

#include <limits>

#include "q3d/controllers/LookAtController.h"

namespace q3d::controllers {

// Keeps its target on an orbit round a centre (the look-at object, else
// the look-at point, else the origin), turned toward it: pan is the angle
// round the vertical axis (0 on the +z side, 90 on the +x side), tilt the
// elevation, both in degrees and each within its limits; the height above
// the centre is stretched by yFactor. Angle changes glide: every update
// covers 1 / (steps + 1) of what remains, and queues the next update while
// anything remains.
class HoverController : public LookAtController {
  QN_OBJECT(HoverController)
 public:
  static constexpr double NO_LIMIT = std::numeric_limits<double>::infinity();

  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_PAN_ANGLE = 0;
  static constexpr double DEFAULT_TILT_ANGLE = 90;
  static constexpr double DEFAULT_DISTANCE = 1000;
  static constexpr double DEFAULT_MIN_TILT_ANGLE = -90;
  static constexpr double DEFAULT_MAX_TILT_ANGLE = 90;
  static constexpr int DEFAULT_STEPS = 8;
  static constexpr double DEFAULT_Y_FACTOR = 2;
  static constexpr bool DEFAULT_WRAP_PAN_ANGLE = false;

  explicit HoverController(const std::shared_ptr<entities::Entity>& targetObject = nullptr,
                           const ContainerPtr& lookAtObject = nullptr, double panAngle = DEFAULT_PAN_ANGLE,
                           double tiltAngle = DEFAULT_TILT_ANGLE, double distance = DEFAULT_DISTANCE,
                           double minTiltAngle = DEFAULT_MIN_TILT_ANGLE, double maxTiltAngle = DEFAULT_MAX_TILT_ANGLE,
                           double minPanAngle = -NO_LIMIT, double maxPanAngle = NO_LIMIT, int steps = DEFAULT_STEPS,
                           double yFactor = DEFAULT_Y_FACTOR, bool wrapPanAngle = DEFAULT_WRAP_PAN_ANGLE);

  int get_steps() const { return _steps; }
  int set_steps(int v);
  double get_panAngle() const { return _panAngle; }
  // A NaN becomes 0; returns the angle clamped into the limits.
  double set_panAngle(double v);
  double get_tiltAngle() const { return _tiltAngle; }
  double set_tiltAngle(double v);
  double get_distance() const { return _distance; }
  double set_distance(double v);
  double get_minPanAngle() const { return _minPanAngle; }
  double set_minPanAngle(double v);
  double get_maxPanAngle() const { return _maxPanAngle; }
  double set_maxPanAngle(double v);
  double get_minTiltAngle() const { return _minTiltAngle; }
  double set_minTiltAngle(double v);
  double get_maxTiltAngle() const { return _maxTiltAngle; }
  double set_maxTiltAngle(double v);
  double get_yFactor() const { return _yFactor; }
  double set_yFactor(double v);
  bool get_wrapPanAngle() const { return _wrapPanAngle; }
  bool set_wrapPanAngle(bool v);
  double get_currentPanAngle() const { return _currentPanAngle; }
  double get_currentTiltAngle() const { return _currentTiltAngle; }

  // Needs a target ("Null Object Reference" after the easing step).
  void update(bool interpolate = true) override;

 private:
  double _currentPanAngle = 0;
  double _currentTiltAngle = 90;
  double _panAngle = 0;
  double _tiltAngle = 90;
  double _distance = 1000;
  double _minPanAngle = -NO_LIMIT;
  double _maxPanAngle = NO_LIMIT;
  double _minTiltAngle = -90;
  double _maxTiltAngle = 90;
  int _steps = 8;
  double _yFactor = 2;
  bool _wrapPanAngle = false;
};

}  // namespace q3d::controllers
