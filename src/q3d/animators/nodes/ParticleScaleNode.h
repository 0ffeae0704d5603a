#pragma once

#include <array>

#include "q3d/animators/nodes/ParticleNodeBase.h"

namespace q3d::animators::states {
class ParticleScaleState;
}

namespace q3d::animators::nodes {

// Scales every particle uniformly: from a minimum at birth to a maximum at
// the end of its life, or swinging between the two on a sine cycle with
// an optional phase. The values are shared (GLOBAL) or chosen per particle
// (LOCAL_STATIC); LOCAL_DYNAMIC is refused.
class ParticleScaleNode : public ParticleNodeBase {
  QN_OBJECT(ParticleScaleNode)
 public:
  inline static int SCALE_INDEX = 0;
  inline static std::string SCALE_VECTOR3D = "ScaleVector3D";

  static constexpr double DEFAULT_SCALE = 1;  // minScale and maxScale
  static constexpr double DEFAULT_CYCLE_DURATION = 1;

  ParticleScaleNode(int mode, bool usesCycle, bool usesPhase, double minScale = DEFAULT_SCALE,
                    double maxScale = DEFAULT_SCALE, double cycleDuration = DEFAULT_CYCLE_DURATION,
                    double cyclePhase = 0);

  std::string getAGALVertexCode(Pass* pass, Cache& cache) override;
  void generatePropertyOfOneParticle(const data::ParticleProperties& param) override;
  std::shared_ptr<states::ParticleScaleState> getAnimationState(const IAnimatorPtr& animator);

  // What the program reads: without a cycle (min, max − min, 0, 0); with
  // one ((min + max) / 2, |min − max| / 2, 2π / duration, phase in
  // radians). A cycle of 0 seconds or less is refused.
  static std::array<double, 4> scaleData(bool usesCycle, double minScale, double maxScale, double cycleDuration,
                                         double cyclePhase);

  bool _usesCycle;
  bool _usesPhase;
  double _minScale;
  double _maxScale;
  double _cycleDuration;
  double _cyclePhase;
};

using ParticleScaleNodePtr = std::shared_ptr<ParticleScaleNode>;

}  // namespace q3d::animators::nodes
