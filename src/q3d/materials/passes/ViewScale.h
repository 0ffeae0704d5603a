#pragma once

#include <cmath>
#include <vector>

#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/LensBase.h"

namespace q3d::materials::passes::constants {

// The direction towards the camera is only used normalised, but the
// fragment program squares it to normalise it, and squared scene distances
// pass the medium precision range (65504) beyond some 256 units. The vertex
// program therefore scales it by the reciprocal of the geometric mean of the
// lens's near and far planes: every visible distance then squares to well
// within that range (about 0.007 to 450 for a lens of 20 to 3000).
inline double viewDirectionScale(const cameras::Camera3D& camera) {
  const auto& lens = camera.get_lens();
  const double m = lens ? std::sqrt(lens->get_near() * lens->get_far()) : 0;
  return std::isfinite(m) && m > 0 ? 1 / m : 1;
}

// The same scale for a direction measured in an object's own space, given
// the inverse of its scene transform (column-major, 16 values): the object's
// scale turns scene lengths into its own.
inline double objectViewDirectionScale(double sceneScale, const std::vector<double>& inverseScene) {
  double sum = 0;
  for (int c = 0; c < 3; ++c) {
    const double* m = inverseScene.data() + 4 * c;
    sum += std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  }
  const double inverseScale = sum / 3;
  return std::isfinite(inverseScale) && inverseScale > 0 ? sceneScale / inverseScale : sceneScale;
}

}  // namespace q3d::materials::passes::constants
