/*
 * Collects poses with their durations, then sums them into the clip's total duration and root
 * displacement in updateStitch. Displacement is built from steps between neighbouring frames'
 * first joints. Whether the last frame's duration and one closing step count depends on the stitch
 * and looping settings. A null pose or translation is tolerated and counts as a root at zero.
 */
#include "q3d/animators/nodes/SkeletonClipNode.h"

#include "q3d/animators/AnimationTime.h"
#include "q3d/animators/states/SkeletonClipState.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::nodes {

// The pointer returned is still owned by the pose, so it must not outlive it. It is also null when
// the joint has no translation.
const nme::geom::Vector3D* rootTranslation(const data::SkeletonPose* frame) {
  if (!frame || frame->jointPoses.empty() || !frame->jointPoses[0]) return nullptr;
  return frame->jointPoses[0]->translation.get();
}

namespace {
// delta += to - from, a missing translation counting as zero.
void addStep(nme::geom::Vector3D& delta, const nme::geom::Vector3D* from, const nme::geom::Vector3D* to) {
  const nme::geom::Vector3D zero;
  if (!from) from = &zero;
  if (!to) to = &zero;
  delta.x += to->x - from->x;
  delta.y += to->y - from->y;
  delta.z += to->z - from->z;
}
}  // namespace

SkeletonClipNode::SkeletonClipNode() { _stateClass = &states::SkeletonClipState::staticClass(); }

void SkeletonClipNode::addFrame(const data::SkeletonPosePtr& skeletonPose, int duration) {
  // Pose and duration are appended together so that one index serves both lists.
  _frames.push_back(skeletonPose);
  addDuration(static_cast<std::uint32_t>(duration));
}

data::SkeletonPose* SkeletonClipNode::frameAt(int i) const {
  const int n = static_cast<int>(_frames.size());
  // Only the index equal to the count wraps; with three frames, 3 gives frame 0 but 4 gives null.
  if (i == n && n > 0) i = 0;
  return i >= 0 && i < n ? _frames[static_cast<std::size_t>(i)].get() : nullptr;
}

std::shared_ptr<states::SkeletonClipState> SkeletonClipNode::getAnimationState(const IAnimatorPtr& animator) {
  auto state = std::dynamic_pointer_cast<states::SkeletonClipState>(
      rt::deref(animator).getAnimationState(std::static_pointer_cast<AnimationNodeBase>(shared_from_this())));
  // A missing state raises the error too, not just one of another type.
  if (!state) rt::throwInvalidCast();
  return state;
}

void SkeletonClipNode::updateStitch() {
  AnimationClipNodeBase::updateStitch();
  auto& delta = *_totalDelta;
  // The steps add up to last root minus first. Roots at x = 0, 5 and 10 add 10, and durations of
  // 100 each add 200, as the last frame's is left out.
  for (int j = _numFrames - 2; j >= 0; --j) {
    _totalDuration = addTime(_totalDuration, static_cast<int>(durationAt(j)));
    addStep(delta, rootTranslation(frameAt(j)), rootTranslation(frameAt(j + 1)));
  }
  if (_stitchFinalFrame || !_looping) {
    // The closing step reuses the motion from frame 0 to frame 1, since going from the last root
    // back to the first would cancel the displacement. In the example above this adds 5 and 100.
    _totalDuration = addTime(_totalDuration, static_cast<int>(durationAt(_numFrames - 1)));
    // A clip of fewer than two frames has no first step to add.
    if (_frames.size() >= 2) addStep(delta, rootTranslation(frameAt(0)), rootTranslation(frameAt(1)));
  }
}

QN_REGISTER_CLASS(SkeletonClipNode, "q3d.animators.nodes.SkeletonClipNode", AnimationClipNodeBase) {
  c.ctor<>();
  c.prop("frames", &SkeletonClipNode::get_frames);
  c.field("highQuality", &SkeletonClipNode::highQuality);
  c.method("addFrame", &SkeletonClipNode::addFrame);
  c.method("getAnimationState", &SkeletonClipNode::getAnimationState);
}

}  // namespace q3d::animators::nodes
