/*
 * Looks up the geometries for the base class's current and next frame indices and keeps shared
 * pointers to both. The getters refresh first and return references to those members, so a later
 * refresh can change what a held reference shows. updateFrames also reports a cycle when the next
 * frame of a looping clip wraps.
 */
#include "q3d/animators/states/VertexClipState.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::states {

VertexClipState::VertexClipState(const IAnimatorPtr& animator, nodes::VertexClipNodePtr vertexClipNode)
    : AnimationClipState(animator, vertexClipNode), _vertexClipNode(std::move(vertexClipNode)) {}

const core::base::GeometryPtr& VertexClipState::get_currentGeometry() {
  refreshFrames();
  return _currentGeometry;
}

const core::base::GeometryPtr& VertexClipState::get_nextGeometry() {
  refreshFrames();
  return _nextGeometry;
}

void VertexClipState::updateFrames() {
  AnimationClipState::updateFrames();
  auto& node = rt::deref(_vertexClipNode);
  _currentGeometry = node.frameAt(_currentFrame);
  if (node.get_looping() && _nextFrame >= node.get_lastFrame()) {
    _nextGeometry = node.frameAt(0);
    // Sent after both geometries are set, so a listener finds the new pair in place.
    dispatchCycleEvent();
  } else {
    _nextGeometry = node.frameAt(_nextFrame);
  }
}

QN_REGISTER_CLASS(VertexClipState, "q3d.animators.states.VertexClipState", AnimationClipState) {
  c.ctor<IAnimatorPtr, nodes::VertexClipNodePtr>(nullptr, nullptr);
  c.prop("currentGeometry", &VertexClipState::get_currentGeometry);
  c.prop("nextGeometry", &VertexClipState::get_nextGeometry);
}

}  // namespace q3d::animators::states
