#pragma once

#include "rt/Object.h"

namespace q3d::animators::data {

// Where a particle node keeps its values: one set for all particles
// (vertex constants), one per particle fixed when a mesh's particle data is
// prepared, or one per particle that the running animator may rewrite.
class ParticlePropertiesMode : public rt::Object {
  QN_OBJECT(ParticlePropertiesMode)
 public:
  static constexpr int GLOBAL = 0;
  static constexpr int LOCAL_STATIC = 1;
  static constexpr int LOCAL_DYNAMIC = 2;
};

}  // namespace q3d::animators::data
