#pragma once

#include <array>

#include "nme/geom/ColorTransform.h"
#include "q3d/animators/nodes/ParticleNodeBase.h"

namespace q3d::animators::states {
class ParticleColorState;
}

namespace q3d::animators::nodes {

// Tints particles: per particle the vertex program makes a colour
// multiplier and offset that run over the life from a start to an end
// colour, or swing between them on a sine cycle; the fragment program
// applies them to the shaded colour. Colours are shared (GLOBAL) or chosen
// per particle (LOCAL_STATIC); LOCAL_DYNAMIC is refused. Works only in
// passes that animate fragments.
class ParticleColorNode : public ParticleNodeBase {
  QN_OBJECT(ParticleColorNode)
 public:
  using Vector = std::array<double, 4>;
  // Start and delta of the multiplier and of the offset (offsets in 0..1),
  // red, green, blue, alpha each.
  struct ColorVectors {
    Vector startMultiplier, deltaMultiplier, startOffset, deltaOffset;
  };

  inline static int START_MULTIPLIER_INDEX = 0;
  inline static int DELTA_MULTIPLIER_INDEX = 1;
  inline static int START_OFFSET_INDEX = 2;
  inline static int DELTA_OFFSET_INDEX = 3;
  inline static int CYCLE_INDEX = 4;
  inline static std::string COLOR_START_COLORTRANSFORM = "ColorStartColorTransform";
  inline static std::string COLOR_END_COLORTRANSFORM = "ColorEndColorTransform";

  static constexpr bool DEFAULT_USES_MULTIPLIER = true;
  static constexpr bool DEFAULT_USES_OFFSET = true;
  static constexpr double DEFAULT_CYCLE_DURATION = 1;

  ParticleColorNode(int mode, bool usesMultiplier = DEFAULT_USES_MULTIPLIER, bool usesOffset = DEFAULT_USES_OFFSET,
                    bool usesCycle = false, bool usesPhase = false,
                    const nme::geom::ColorTransformPtr& startColor = nullptr,
                    const nme::geom::ColorTransformPtr& endColor = nullptr,
                    double cycleDuration = DEFAULT_CYCLE_DURATION, double cyclePhase = 0);

  std::string getAGALVertexCode(Pass* pass, Cache& cache) override;
  void generatePropertyOfOneParticle(const data::ParticleProperties& param) override;
  void processAnimationSetting(ParticleAnimationSet& particleAnimationSet) override;
  std::shared_ptr<states::ParticleColorState> getAnimationState(const IAnimatorPtr& animator);

  // With a cycle, the shared (GLOBAL) deltas run from start to end and the
  // per-particle ones from end to start: a sine of 1 shows the end colour
  // in the one and the start colour in the other.
  static ColorVectors colorVectors(const nme::geom::ColorTransform& start, const nme::geom::ColorTransform& end,
                                   bool usesCycle, bool shared);

  bool _usesMultiplier;
  bool _usesOffset;
  bool _usesCycle;
  bool _usesPhase;
  nme::geom::ColorTransformPtr _startColor;
  nme::geom::ColorTransformPtr _endColor;
  double _cycleDuration;
  double _cyclePhase;
};

using ParticleColorNodePtr = std::shared_ptr<ParticleColorNode>;

}  // namespace q3d::animators::nodes
