#pragma once

#include <cmath>

namespace q3d::controllers {

// The pan and tilt easing shared by the orbiting and walking controllers.
struct AngleEasing {
  // max(lo, min(hi, v)), NaN when any of the three is NaN.
  static double clamp(double v, double lo, double hi) {
    if (std::isnan(v) || std::isnan(lo) || std::isnan(hi)) return std::nan("");
    return v > hi ? (hi < lo ? lo : hi) : (v < lo ? lo : v);
  }
  static bool differs(double a, double b) { return !(a == b); }

  // Whether the applied angles still differ from the requested ones.
  static bool pending(double pan, double tilt, double currentPan, double currentTilt) {
    return differs(tilt, currentTilt) || differs(pan, currentPan);
  }

  // One easing step. With wrapping, the requested pan is brought within one
  // turn (a negative one counts up from 360) and the applied pan is moved
  // by the same amount, then by whole turns so that it takes the shorter
  // way. Each step covers 1 / (steps + 1) of the remaining difference,
  // or all of it without interpolation; differences below 0.01 snap.
  static void step(double& pan, double& tilt, double& currentPan, double& currentTilt, int steps, bool wrap,
                   bool interpolate) {
    if (wrap) {
      double r = std::fmod(pan, 360.0);
      if (pan < 0) r += 360;
      currentPan += r - pan;
      pan = r;
      const double diff = pan - currentPan;
      if (std::isfinite(diff) && std::fabs(diff) > 180) {
        const double turns = std::ceil((std::fabs(diff) - 180) / 360);
        currentPan += (diff > 0 ? 360 : -360) * turns;
      }
    }
    if (interpolate) {
      currentTilt += (tilt - currentTilt) / (steps + 1);
      currentPan += (pan - currentPan) / (steps + 1);
    } else {
      currentTilt = tilt;
      currentPan = pan;
    }
    if (std::fabs(tilt - currentTilt) < 0.01 && std::fabs(pan - currentPan) < 0.01) {
      currentTilt = tilt;
      currentPan = pan;
    }
  }
};

}  // namespace q3d::controllers
