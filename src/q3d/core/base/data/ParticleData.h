#pragma once

#include <memory>

#include "rt/Object.h"

namespace q3d::core::base {
class CompactSubGeometry;
}

namespace q3d::core::base::data {

// One run of consecutive vertices of a particle within a sub-geometry.
class ParticleData : public rt::Object {
  QN_OBJECT(ParticleData)
 public:
  ParticleData() = default;

  int particleIndex = 0;
  int numVertices = 0;
  int startVertexIndex = 0;
  std::shared_ptr<CompactSubGeometry> subGeometry;
};

using ParticleDataPtr = std::shared_ptr<ParticleData>;

}  // namespace q3d::core::base::data
