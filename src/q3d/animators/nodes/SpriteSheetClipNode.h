#pragma once

#include <memory>
#include <vector>

#include "q3d/animators/data/SpriteSheetAnimationFrame.h"
#include "q3d/animators/nodes/AnimationClipNodeBase.h"

namespace q3d::animators::nodes {

// The cells of a sprite-sheet clip in play order. The animator steps them
// at its frame rate: the durations are kept but do not pace the clip.
class SpriteSheetClipNode : public AnimationClipNodeBase {
  QN_OBJECT(SpriteSheetClipNode)
 public:
  SpriteSheetClipNode();

  const std::vector<data::SpriteSheetAnimationFramePtr>& get_frames() const { return _frames; }
  void addFrame(const data::SpriteSheetAnimationFramePtr& spriteSheetAnimationFrame, int duration);

 protected:
  std::vector<data::SpriteSheetAnimationFramePtr> _frames;
};

using SpriteSheetClipNodePtr = std::shared_ptr<SpriteSheetClipNode>;

}  // namespace q3d::animators::nodes
