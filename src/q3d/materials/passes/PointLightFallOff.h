#pragma once

#include "q3d/lights/PointLight.h"

namespace q3d::materials::passes::constants {

// A point light's fall-off in units of its fall-off distance: the light
// vector is scaled by `scale` before its square is taken, so that the
// fragment program never squares distances of scene size.
struct ScaledFallOff {
  double scale, radius2, factor;
};

inline ScaledFallOff scaledFallOff(const q3d::lights::PointLight& light) {
  const double s = light._fallOff > 0 ? 1 / light._fallOff : 1;
  return {s, light._radius * light._radius * s * s, light._fallOffFactor / (s * s)};
}

}  // namespace q3d::materials::passes::constants
