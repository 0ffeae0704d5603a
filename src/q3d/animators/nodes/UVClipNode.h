#pragma once

#include <memory>
#include <vector>

#include "q3d/animators/data/UVAnimationFrame.h"
#include "q3d/animators/nodes/AnimationClipNodeBase.h"

namespace q3d::animators::nodes {

// Key frames of UV animation with a duration each.
class UVClipNode : public AnimationClipNodeBase {
  QN_OBJECT(UVClipNode)
 public:
  UVClipNode();

  const std::vector<data::UVAnimationFramePtr>& get_frames() const { return _frames; }
  void addFrame(const data::UVAnimationFramePtr& uvFrame, int duration);
  // The frame; null for an index the list does not have.
  data::UVAnimationFrame* frameAt(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < _frames.size() ? _frames[static_cast<std::size_t>(i)].get() : nullptr;
  }

 protected:
  void updateStitch() override;

  std::vector<data::UVAnimationFramePtr> _frames;
};

using UVClipNodePtr = std::shared_ptr<UVClipNode>;

}  // namespace q3d::animators::nodes
