#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "q3d/animators/data/SpriteSheetAnimationFrame.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::animators::nodes {

// A sprite-sheet clip: its frames in order, each with a duration in
// milliseconds. (The playback of clips is built on this elsewhere.)
class SpriteSheetClipNode : public library::assets::NamedAssetBase {
  QN_OBJECT(SpriteSheetClipNode)
 public:
  using FramePtr = data::SpriteSheetAnimationFramePtr;

  SpriteSheetClipNode() = default;

  const std::vector<FramePtr>& get_frames() const { return _frames; }
  const std::vector<std::uint32_t>& get_durations() const { return _durations; }
  int get_numFrames() const { return _numFrames; }
  void addFrame(const FramePtr& spriteSheetAnimationFrame, int duration);

 protected:
  std::vector<FramePtr> _frames;
  std::vector<std::uint32_t> _durations;
  int _numFrames = 0;
  bool _stitchDirty = true;
};

using SpriteSheetClipNodePtr = std::shared_ptr<SpriteSheetClipNode>;

}  // namespace q3d::animators::nodes
