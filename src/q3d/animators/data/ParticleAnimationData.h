#pragma once

#include <memory>

#include "q3d/core/base/data/ParticleData.h"

namespace q3d::animators::data {

// One particle's share of one sub-geometry's particle vertex data: where
// its vertices are and the timing the initialisation function gave it.
class ParticleAnimationData : public rt::Object {
  QN_OBJECT(ParticleAnimationData)
 public:
  // A null particle is the null-reference error.
  ParticleAnimationData(int index, double startTime, double duration, double delay,
                        const core::base::data::ParticleDataPtr& particle);

  int index;
  double startTime;
  double totalTime;
  double duration;
  double delay;
  int startVertexIndex;
  int numVertices;
};

using ParticleAnimationDataPtr = std::shared_ptr<ParticleAnimationData>;

}  // namespace q3d::animators::data
