/*
 * Appends cells and durations in parallel and keeps the clip marked as not needing a stitch
 * update, since it adds no stitching of its own.
 */
#include "q3d/animators/nodes/SpriteSheetClipNode.h"

#include "q3d/animators/states/SpriteSheetAnimationState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

SpriteSheetClipNode::SpriteSheetClipNode() { _stateClass = &states::SpriteSheetAnimationState::staticClass(); }

void SpriteSheetClipNode::addFrame(const data::SpriteSheetAnimationFramePtr& spriteSheetAnimationFrame, int duration) {
  _frames.push_back(spriteSheetAnimationFrame);
  addDuration(static_cast<std::uint32_t>(duration));
  // Cleared after addDuration, so the flag ends up false whatever that call does to it.
  _stitchDirty = false;
}

QN_REGISTER_CLASS(SpriteSheetClipNode, "q3d.animators.nodes.SpriteSheetClipNode", AnimationClipNodeBase) {
  c.ctor<>();
  c.prop("frames", &SpriteSheetClipNode::get_frames);
  c.method("addFrame", &SpriteSheetClipNode::addFrame);
}

}  // namespace q3d::animators::nodes
