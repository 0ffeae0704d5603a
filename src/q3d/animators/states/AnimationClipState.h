#pragma once

#include "q3d/animators/nodes/AnimationClipNodeBase.h"
#include "q3d/animators/states/AnimationStateBase.h"

namespace q3d::events {
class AnimationStateEvent;
}

namespace q3d::animators::states {

// The playback of a clip: from the local time, the current frame, the next
// frame and how far playback has gone between them, worked out on the
// first read after a time change. A clip that does not loop holds at its
// ends and reports the end to the node's listeners ("playbackComplete").
class AnimationClipState : public AnimationStateBase {
  QN_OBJECT(AnimationClipState)
 public:
  AnimationClipState(const IAnimatorPtr& animator, nodes::AnimationClipNodeBasePtr animationClipNode);

  void update(int time) override;
  void phase(double value) override;

  double get_blendWeight();
  int get_currentFrame();
  int get_nextFrame();

 protected:
  void updateTime(int time) override;
  virtual void updateFrames();
  void refreshFrames() {
    if (_framesDirty) updateFrames();
  }
  void notifyPlaybackComplete();
  nodes::AnimationClipNodeBase& clipNode() const;

  nodes::AnimationClipNodeBasePtr _animationClipNode;
  std::shared_ptr<events::AnimationStateEvent> _animationStatePlaybackComplete;
  double _blendWeight = 0;
  int _currentFrame = 0;
  int _nextFrame = 0;
  int _oldFrame = 0;
  int _timeDir = 0;
  bool _framesDirty = true;
};

using AnimationClipStatePtr = std::shared_ptr<AnimationClipState>;

}  // namespace q3d::animators::states
