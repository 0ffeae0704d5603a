#pragma once

#include "q3d/animators/nodes/UVClipNode.h"
#include "q3d/animators/states/AnimationClipState.h"
#include "q3d/animators/states/IUVAnimationState.h"

namespace q3d::animators::states {

// Plays a UV clip: the key frame to blend from and the one to blend to.
class UVClipState : public AnimationClipState, public IUVAnimationState {
  QN_OBJECT(UVClipState)
 public:
  UVClipState(const IAnimatorPtr& animator, nodes::UVClipNodePtr uvClipNode);

  data::UVAnimationFrame* get_currentUVFrame() override;
  data::UVAnimationFrame* get_nextUVFrame() override;
  double get_blendWeight() override { return AnimationClipState::get_blendWeight(); }

 protected:
  void updateFrames() override;

  nodes::UVClipNodePtr _uvClipNode;
  // Frames of the node, which keeps them alive.
  data::UVAnimationFrame* _currentUVFrame = nullptr;
  data::UVAnimationFrame* _nextUVFrame = nullptr;
};

}  // namespace q3d::animators::states
