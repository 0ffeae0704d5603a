#pragma once

#include "q3d/animators/nodes/ParticleNodeBase.h"

namespace q3d::animators::states {
class ParticleFollowState;
}

namespace q3d::animators::nodes {

// Lets each particle take the position and/or the Euler angles that a
// followed object had when the particle's cycle began, so that a moving
// target leaves a trail. The values change while running, so the node is
// always LOCAL_DYNAMIC; its state writes them.
class ParticleFollowNode : public ParticleNodeBase {
  QN_OBJECT(ParticleFollowNode)
 public:
  inline static int FOLLOW_POSITION_INDEX = 0;
  inline static int FOLLOW_ROTATION_INDEX = 1;

  static constexpr bool DEFAULT_USES_POSITION = true;
  static constexpr bool DEFAULT_USES_ROTATION = true;

  explicit ParticleFollowNode(bool usesPosition = DEFAULT_USES_POSITION, bool usesRotation = DEFAULT_USES_ROTATION,
                              bool smooth = false);

  std::string getAGALVertexCode(Pass* pass, Cache& cache) override;
  std::shared_ptr<states::ParticleFollowState> getAnimationState(const IAnimatorPtr& animator);

  bool _usesPosition;
  bool _usesRotation;
  bool _smooth;
};

using ParticleFollowNodePtr = std::shared_ptr<ParticleFollowNode>;

}  // namespace q3d::animators::nodes
