#pragma once

#include "q3d/animators/nodes/SpriteSheetClipNode.h"
#include "q3d/animators/states/AnimationClipState.h"
#include "q3d/animators/states/ISpriteSheetAnimationState.h"

namespace q3d::animators::states {

// Steps through the cells of a sprite-sheet clip, one cell per refresh
// after a time change: forwards, backwards, or back and forth between the
// ends. A looping clip wraps; one that does not stops at its end and then
// reports "playbackComplete" on arriving there. A clip starts on its first
// cell.
class SpriteSheetAnimationState : public AnimationClipState, public ISpriteSheetAnimationState {
  QN_OBJECT(SpriteSheetAnimationState)
 public:
  SpriteSheetAnimationState(const IAnimatorPtr& animator, nodes::SpriteSheetClipNodePtr clipNode);

  void update(int time) override;
  bool get_reverse() const { return _reverse; }
  bool set_reverse(bool value) { return _reverse = value; }
  bool get_backAndForth() const { return _backAndForth; }
  // Back and forth starts forwards.
  bool set_backAndForth(bool value);
  data::SpriteSheetAnimationFrame* get_currentFrameData() override;
  int get_currentFrameNumber() const override { return _currentFrameID; }
  // Kept below the number of frames; the next refresh keeps the frame.
  int set_currentFrameNumber(int value);
  int get_totalFrames() const;

 protected:
  void updateFrames() override;

  nodes::SpriteSheetClipNodePtr _clipNode;
  int _currentFrameID = 0;
  bool _reverse = false;
  bool _backAndForth = false;
  bool _forcedFrame = false;
};

using SpriteSheetAnimationStatePtr = std::shared_ptr<SpriteSheetAnimationState>;

}  // namespace q3d::animators::states
