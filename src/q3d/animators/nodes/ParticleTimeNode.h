#pragma once

#include "q3d/animators/nodes/ParticleNodeBase.h"

namespace q3d::animators::states {
class ParticleTimeState;
}

namespace q3d::animators::nodes {

// The node every particle set starts with: it turns the animator's clock
// into each particle's local time and life fraction for the nodes after
// it, and collapses to a point the particles that have not started, have
// ended, or wait out the delay of their cycle. Per particle it keeps the
// start time, the duration, the cycle length and 1 / duration.
class ParticleTimeNode : public ParticleNodeBase {
  QN_OBJECT(ParticleTimeNode)
 public:
  inline static int TIME_STREAM_INDEX = 0;
  inline static int TIME_CONSTANT_INDEX = 1;

  explicit ParticleTimeNode(bool usesDuration = false, bool usesLooping = false, bool usesDelay = false);

  std::string getAGALVertexCode(Pass* pass, Cache& cache) override;
  // A duration of 0 gives a life fraction of 0, not a division by zero.
  void generatePropertyOfOneParticle(const data::ParticleProperties& param) override;
  std::shared_ptr<states::ParticleTimeState> getAnimationState(const IAnimatorPtr& animator);

  bool _usesDuration;
  bool _usesLooping;
  bool _usesDelay;
};

using ParticleTimeNodePtr = std::shared_ptr<ParticleTimeNode>;

}  // namespace q3d::animators::nodes
