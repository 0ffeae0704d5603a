#pragma once

#include "q3d/animators/nodes/VertexClipNode.h"
#include "q3d/animators/states/AnimationClipState.h"
#include "q3d/animators/states/IVertexAnimationState.h"

namespace q3d::animators::states {

// Plays a vertex clip: the geometries of the current and the next frame.
// Vertex clips move no root position.
class VertexClipState : public AnimationClipState, public IVertexAnimationState {
  QN_OBJECT(VertexClipState)
 public:
  VertexClipState(const IAnimatorPtr& animator, nodes::VertexClipNodePtr vertexClipNode);

  const core::base::GeometryPtr& get_currentGeometry() override;
  const core::base::GeometryPtr& get_nextGeometry() override;
  double get_blendWeight() override { return AnimationClipState::get_blendWeight(); }

 protected:
  void updateFrames() override;

  nodes::VertexClipNodePtr _vertexClipNode;
  core::base::GeometryPtr _currentGeometry;
  core::base::GeometryPtr _nextGeometry;
};

}  // namespace q3d::animators::states
