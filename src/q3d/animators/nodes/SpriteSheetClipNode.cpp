#include "q3d/animators/nodes/SpriteSheetClipNode.h"

#include "rt/Bind.h"

namespace q3d::animators::nodes {

void SpriteSheetClipNode::addFrame(const FramePtr& spriteSheetAnimationFrame, int duration) {
  _frames.push_back(spriteSheetAnimationFrame);
  _durations.push_back(static_cast<std::uint32_t>(duration));
  _numFrames = static_cast<int>(_durations.size());
  _stitchDirty = false;
}

QN_REGISTER_CLASS(SpriteSheetClipNode, "q3d.animators.nodes.SpriteSheetClipNode", library::assets::NamedAssetBase) {
  c.ctor<>();
  c.prop("frames", &SpriteSheetClipNode::get_frames);
  c.prop("durations", &SpriteSheetClipNode::get_durations);
  c.prop("numFrames", &SpriteSheetClipNode::get_numFrames);
  c.method("addFrame", &SpriteSheetClipNode::addFrame);
}

}  // namespace q3d::animators::nodes
