/*
 * Stores UV frames beside their durations and sums the durations into the clip's total, with no
 * root motion to track.
 */
#include "q3d/animators/nodes/UVClipNode.h"

#include "q3d/animators/AnimationTime.h"
#include "q3d/animators/states/UVClipState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

UVClipNode::UVClipNode() { _stateClass = &states::UVClipState::staticClass(); }

void UVClipNode::addFrame(const data::UVAnimationFramePtr& uvFrame, int duration) {
  _frames.push_back(uvFrame);
  addDuration(static_cast<std::uint32_t>(duration));
}

void UVClipNode::updateStitch() {
  AnimationClipNodeBase::updateStitch();
  // With no durations there is no last entry, and the index below would be -1.
  if (_durations.empty()) return;
  for (int i = _numFrames - 2; i >= 0; --i) _totalDuration = addTime(_totalDuration, static_cast<int>(durationAt(i)));
  // Three frames of 100 add 200 when looping without a stitched final frame, and 300 otherwise.
  if (_stitchFinalFrame || !_looping)
    _totalDuration = addTime(_totalDuration, static_cast<int>(durationAt(_numFrames - 1)));
}

QN_REGISTER_CLASS(UVClipNode, "q3d.animators.nodes.UVClipNode", AnimationClipNodeBase) {
  c.ctor<>();
  c.prop("frames", &UVClipNode::get_frames);
  c.method("addFrame", &UVClipNode::addFrame);
}

}  // namespace q3d::animators::nodes
