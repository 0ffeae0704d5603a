/*
 * Turns a clip's local time into a frame pair and a blend weight. update and phase convert
 * animator time or a fraction of the clip into a new time, and updateTime merely marks the frames
 * dirty. The getters then run updateFrames once, through refreshFrames, so the end of a clip is
 * reported when the frames are worked out, not when the time is set.
 */
#include "q3d/animators/states/AnimationClipState.h"

#include <algorithm>

#include "q3d/animators/AnimationTime.h"
#include "q3d/events/AnimationStateEvent.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::states {

// The base is initialised first and gets a copy of the pointer, so moving it into the typed member
// afterwards is fine.
AnimationClipState::AnimationClipState(const IAnimatorPtr& animator, nodes::AnimationClipNodeBasePtr animationClipNode)
    : AnimationStateBase(animator, animationClipNode), _animationClipNode(std::move(animationClipNode)) {}

nodes::AnimationClipNodeBase& AnimationClipState::clipNode() const { return rt::deref(_animationClipNode); }

double AnimationClipState::get_blendWeight() {
  refreshFrames();
  return _blendWeight;
}

int AnimationClipState::get_currentFrame() {
  refreshFrames();
  return _currentFrame;
}

int AnimationClipState::get_nextFrame() {
  refreshFrames();
  return _nextFrame;
}

void AnimationClipState::update(int time) {
  auto& node = clipNode();
  if (!node.get_looping()) {
    // Without looping, time is held between the start and the start plus the total, so later
    // updates past an end hit the early return below.
    const int end = addTime(_startTime, node.get_totalDuration());
    if (time > end)
      time = end;
    else if (time < _startTime)
      time = _startTime;
  }
  if (_time == subTime(time, _startTime)) return;
  updateTime(time);
}

void AnimationClipState::phase(double value) {
  // With a start of 100, a total of 1000 and a value of 0.25, the time is 350 and the local time
  // 250.
  const int time = addTime(_startTime, truncTime(clipNode().get_totalDuration() * value));
  if (_time == subTime(time, _startTime)) return;
  updateTime(time);
}

void AnimationClipState::updateTime(int time) {
  _framesDirty = true;
  // Must run before the base call, which overwrites the old _time compared here.
  _timeDir = subTime(time, _startTime) > _time ? 1 : -1;
  AnimationStateBase::updateTime(time);
}

void AnimationClipState::updateFrames() {
  // Cleared before the work, so a listener that reads a frame getter during the completion event
  // does not enter this method again.
  _framesDirty = false;
  auto& node = clipNode();
  const bool looping = node.get_looping();
  const int total = node.get_totalDuration();
  const int last = node.get_lastFrame();
  int t = _time;

  if (looping) {
    if (total > 0 && (t >= total || t < 0)) {
      // The remainder keeps the sign of t: with a total of 1000, -250 stays -250 and becomes 750
      // on the next line.
      t %= total;
      if (t < 0) t += total;
    }
  } else if (t >= total) {
    notifyPlaybackComplete();
    _currentFrame = _nextFrame = last;
    _blendWeight = 0;
    return;
  } else if (t <= 0) {
    _currentFrame = _nextFrame = 0;
    _blendWeight = 0;
    return;
  }

  if (node.fixedFrameRate) {
    // Spreads the total evenly over the frames: last 4, t 750 and total 2000 give 1.5, so frame 1
    // blends halfway to frame 2.
    const double f = total > 0 ? last * (static_cast<double>(t) / total) : 0.0;
    _currentFrame = truncTime(f);
    _blendWeight = f - _currentFrame;
    _nextFrame = _currentFrame + 1;
    return;
  }

  // Frame durations: find the frame whose span holds t. The search stops
  // at the end of the list, so a time past the sum of all durations (a
  // looping clip whose total is 0) cannot keep it going.
  const int count = static_cast<int>(node.get_durations().size());
  // With durations 100, 200, 300 and t 250, the search stops at frame 1 with start 100 and end
  // 300, for a weight of 0.75. A t equal to end stays in that frame with weight 1.
  int start = 0, end = 0;
  _currentFrame = _nextFrame = 0;
  do {
    start = end;
    end = addTime(start, static_cast<int>(node.durationAt(_nextFrame)));
    _currentFrame = _nextFrame++;
  } while (t > end && _nextFrame < count);
  if (looping) {
    if (_currentFrame == last) {
      _currentFrame = 0;
      _nextFrame = 1;
    }
  } else if (_nextFrame > last) {
    // The last frame of a clip that does not loop is held for its duration.
    _nextFrame = last;
  }
  const std::uint32_t span = node.durationAt(_currentFrame);
  // A zero duration would divide by zero, and the clamp covers a t outside the found span.
  _blendWeight = span == 0 ? 0.0 : std::clamp(static_cast<double>(subTime(t, start)) / span, 0.0, 1.0);
}

void AnimationClipState::notifyPlaybackComplete() {
  nodes::AnimationClipNodeBase& node = clipNode();
  // Built on first use and then reused. shared_from_this needs the state to be owned by a
  // shared_ptr.
  if (!_animationStatePlaybackComplete)
    _animationStatePlaybackComplete = std::make_shared<events::AnimationStateEvent>(
        events::AnimationStateEvent::PLAYBACK_COMPLETE, _animator.lock(),
        std::static_pointer_cast<AnimationStateBase>(shared_from_this()), _animationClipNode);
  node.dispatchEvent(_animationStatePlaybackComplete);
}

QN_REGISTER_CLASS(AnimationClipState, "q3d.animators.states.AnimationClipState", AnimationStateBase) {
  c.ctor<IAnimatorPtr, nodes::AnimationClipNodeBasePtr>(nullptr, nullptr);
  c.prop("blendWeight", &AnimationClipState::get_blendWeight);
  c.prop("currentFrame", &AnimationClipState::get_currentFrame);
  c.prop("nextFrame", &AnimationClipState::get_nextFrame);
  // Members the subclasses use, reachable by name too.
  struct Reach : AnimationClipState {
    using AnimationClipState::notifyPlaybackComplete;
    using AnimationClipState::updateFrames;
    using AnimationClipState::updateTime;
  };
  // The using declarations make protected members nameable; the pointers still belong to
  // AnimationClipState, so no Reach object is needed.
  c.method("notifyPlaybackComplete", &Reach::notifyPlaybackComplete);
  c.method("updateFrames", &Reach::updateFrames);
  c.method("updateTime", &Reach::updateTime);
}

}  // namespace q3d::animators::states
