#pragma once

#include <memory>
#include <vector>

#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/data/ParticleData.h"

namespace q3d::core::base {

// A geometry of many small particles: the runs of vertices that make each
// particle, in ascending particle order, and the particle count.
class ParticleGeometry : public Geometry {
  QN_OBJECT(ParticleGeometry)
 public:
  ParticleGeometry() = default;

  std::shared_ptr<std::vector<data::ParticleDataPtr>> particles;
  int numParticles = 0;
};

using ParticleGeometryPtr = std::shared_ptr<ParticleGeometry>;

}  // namespace q3d::core::base
