/*
 * Keeps a clip's frame durations and works out its derived values lazily. The setters and
 * addDuration only raise _stitchDirty; the getters for last frame, total duration and total delta
 * go through refreshStitch, which runs the virtual updateStitch when the flag is up. A subclass
 * that changes its frames by another route has to raise the flag too, or these getters keep
 * returning old values.
 */
#include "q3d/animators/nodes/AnimationClipNodeBase.h"

#include "rt/Bind.h"

namespace q3d::animators::nodes {

bool AnimationClipNodeBase::set_looping(bool value) {
  if (_looping == value) return value;
  _looping = value;
  _stitchDirty = true;
  return value;
}

bool AnimationClipNodeBase::set_stitchFinalFrame(bool value) {
  if (_stitchFinalFrame == value) return value;
  _stitchFinalFrame = value;
  _stitchDirty = true;
  return value;
}

int AnimationClipNodeBase::get_totalDuration() {
  refreshStitch();
  return _totalDuration;
}

const nme::geom::Vector3DPtr& AnimationClipNodeBase::get_totalDelta() {
  refreshStitch();
  return _totalDelta;
}

int AnimationClipNodeBase::get_lastFrame() {
  refreshStitch();
  return _lastFrame;
}

// Durations are not summed here: both totals only restart at zero. The delta vector is changed in
// place, so a pointer handed out earlier sees the new numbers.
void AnimationClipNodeBase::updateStitch() {
  _stitchDirty = false;
  // With 5 frames this gives 5 when stitched and 4 when not; with no frames, 0 or -1.
  _lastFrame = _stitchFinalFrame ? _numFrames : _numFrames - 1;
  _totalDuration = 0;
  _totalDelta->x = _totalDelta->y = _totalDelta->z = 0;
}

void AnimationClipNodeBase::addDuration(std::uint32_t duration) {
  _durations.push_back(duration);
  _numFrames = static_cast<int>(_durations.size());
  _stitchDirty = true;
}

QN_REGISTER_CLASS(AnimationClipNodeBase, "q3d.animators.nodes.AnimationClipNodeBase", AnimationNodeBase) {
  c.ctor<>();
  c.prop("looping", &AnimationClipNodeBase::get_looping, &AnimationClipNodeBase::set_looping);
  c.prop("stitchFinalFrame", &AnimationClipNodeBase::get_stitchFinalFrame, &AnimationClipNodeBase::set_stitchFinalFrame);
  c.prop("totalDuration", &AnimationClipNodeBase::get_totalDuration);
  c.prop("totalDelta", &AnimationClipNodeBase::get_totalDelta);
  c.prop("lastFrame", &AnimationClipNodeBase::get_lastFrame);
  c.prop("durations", &AnimationClipNodeBase::get_durations);
  c.field("fixedFrameRate", &AnimationClipNodeBase::fixedFrameRate);
  // Members the subclasses use, reachable by name too.
  struct Reach : AnimationClipNodeBase {
    using AnimationClipNodeBase::updateStitch;
  };
  c.method("updateStitch", &Reach::updateStitch);
}

}  // namespace q3d::animators::nodes
