/*
 * Turns the frame indices held by the base class into two UV key frames, the pair to blend
 * between. Both getters refresh first, so updateFrames brings the pair up to date on demand. The
 * stored pointers stay null until a refresh finds a clip with frames.
 */
#include "q3d/animators/states/UVClipState.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::states {

UVClipState::UVClipState(const IAnimatorPtr& animator, nodes::UVClipNodePtr uvClipNode)
    : AnimationClipState(animator, uvClipNode), _uvClipNode(std::move(uvClipNode)) {}

data::UVAnimationFrame* UVClipState::get_currentUVFrame() {
  refreshFrames();
  return _currentUVFrame;
}

data::UVAnimationFrame* UVClipState::get_nextUVFrame() {
  refreshFrames();
  return _nextUVFrame;
}

void UVClipState::updateFrames() {
  AnimationClipState::updateFrames();
  auto& node = rt::deref(_uvClipNode);
  if (node.get_frames().empty()) return;
  _currentUVFrame = node.frameAt(_currentFrame);
  // A looping clip blends back into its first frame: with a last frame of 4, a next index of 4
  // gives frame 0, while 3 gives frame 3.
  _nextUVFrame = node.get_looping() && _nextFrame >= node.get_lastFrame() ? node.frameAt(0) : node.frameAt(_nextFrame);
}

namespace {
rt::Dynamic frameValue(data::UVAnimationFrame* f) { return f ? f->self() : rt::Dynamic(); }
}  // namespace

QN_REGISTER_CLASS(UVClipState, "q3d.animators.states.UVClipState", AnimationClipState) {
  c.ctor<IAnimatorPtr, nodes::UVClipNodePtr>(nullptr, nullptr);
  c.propFn("currentUVFrame", [](rt::Object* o) { return frameValue(static_cast<UVClipState*>(o)->get_currentUVFrame()); });
  c.propFn("nextUVFrame", [](rt::Object* o) { return frameValue(static_cast<UVClipState*>(o)->get_nextUVFrame()); });
}

}  // namespace q3d::animators::states
