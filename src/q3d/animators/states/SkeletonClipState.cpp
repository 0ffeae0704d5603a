/*
 * Turns a clip's key frames into a blended skeleton pose and a root motion delta. updateTime marks
 * the pose stale, updateFrames picks the two frames around the current time, and the pose is
 * rebuilt only when getSkeletonPose is next called. Root translation is left out of the pose and
 * reported by updatePositionDelta, which remembers the last root position and frame between calls.
 */
#include "q3d/animators/states/SkeletonClipState.h"

#include "nme/errors/Error.h"
#include "q3d/animators/data/Skeleton.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::animators::states {

namespace {
const nme::geom::Vector3D ZERO;
// Lets a frame without a root translation count as the origin. The result refers to the argument
// or to the static ZERO, so it is no temporary.
const nme::geom::Vector3D& orZero(const nme::geom::Vector3D* v) { return v ? *v : ZERO; }
}  // namespace

SkeletonClipState::SkeletonClipState(const IAnimatorPtr& animator, nodes::SkeletonClipNodePtr skeletonClipNode)
    : AnimationClipState(animator, skeletonClipNode), _skeletonClipNode(std::move(skeletonClipNode)) {}

nodes::SkeletonClipNode& SkeletonClipState::skeletonClipNode() const { return rt::deref(_skeletonClipNode); }

data::SkeletonPose* SkeletonClipState::get_currentPose() {
  refreshFrames();
  return _currentPose;
}

data::SkeletonPose* SkeletonClipState::get_nextPose() {
  refreshFrames();
  return _nextPose;
}

// The returned pose is one object rewritten in place, so copy it to keep it past the next update.
// The skeleton is consulted only when the pose is stale.
const data::SkeletonPosePtr& SkeletonClipState::getSkeletonPose(const data::Skeleton& skeleton) {
  if (_skeletonPoseDirty) updateSkeletonPose(skeleton);
  return _skeletonPose;
}

void SkeletonClipState::updateTime(int time) {
  _skeletonPoseDirty = true;
  AnimationClipState::updateTime(time);
}

void SkeletonClipState::updateFrames() {
  // The base class goes first, since the frame indices used below are its results.
  AnimationClipState::updateFrames();
  auto& node = skeletonClipNode();
  _currentPose = node.frameAt(_currentFrame);
  // With a last frame of 9, the interval from 8 to 9 blends towards frame 0, which closes the
  // loop.
  if (node.get_looping() && _nextFrame >= node.get_lastFrame()) {
    _nextPose = node.frameAt(0);
    dispatchCycleEvent();
  } else {
    _nextPose = node.frameAt(_nextFrame);
  }
}

void SkeletonClipState::updateSkeletonPose(const data::Skeleton& skeleton) {
  _skeletonPoseDirty = false;
  auto& node = skeletonClipNode();
  // An empty clip has nothing to pose; one of no duration shows its first frame.
  if (node.get_numFrames() == 0) return;
  refreshFrames();
  const std::size_t n = skeleton.joints.size();
  auto& out = _skeletonPose->jointPoses;
  // Existing joint poses are reused; slots added by the resize are null and get filled in the
  // loop.
  out.resize(n);
  if (!_currentPose || !_nextPose || _currentPose->jointPoses.size() != n || _nextPose->jointPoses.size() != n)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>("joint counts don't match!"));
  const double w = _blendWeight;
  const bool highQuality = node.highQuality;
  for (std::size_t i = 0; i < n; ++i) {
    if (!out[i]) out[i] = std::make_shared<data::JointPose>();
    auto& pose = *out[i];
    const auto& pose1 = rt::deref(_currentPose->jointPoses[i]);
    const auto& pose2 = rt::deref(_nextPose->jointPoses[i]);
    // slerp turns at constant angular speed, while lerp is cheaper and only approximates that.
    if (highQuality)
      pose.orientation->slerp(pose1.orientation, pose2.orientation, w);
    else
      pose.orientation->lerp(pose1.orientation, pose2.orientation, w);
    // The first joint's motion is handed out as the position delta.
    if (i > 0) {
      const auto& p1 = *pose1.translation;
      const auto& p2 = *pose2.translation;
      auto& t = *pose.translation;
      // Linear blend: from 2 to 6 with a weight of 0.25 gives 3.
      t.x = p1.x + w * (p2.x - p1.x);
      t.y = p1.y + w * (p2.y - p1.y);
      t.z = p1.z + w * (p2.z - p1.z);
    }
  }
}

void SkeletonClipState::updatePositionDelta() {
  _positionDeltaDirty = false;
  refreshFrames();
  auto& node = skeletonClipNode();
  const auto& total = *node.get_totalDelta();
  // The frame index jumping against the direction of time means the clip has wrapped. Shifting the
  // remembered position by one cycle's motion keeps the delta continuous: with a total of 10, an
  // old x of 9 becomes -1, and a new x of 1 yields a delta of 2 instead of -8.
  if ((_timeDir > 0 && _nextFrame < _oldFrame) || (_timeDir < 0 && _nextFrame > _oldFrame)) {
    _rootPos.x -= total.x * _timeDir;
    _rootPos.y -= total.y * _timeDir;
    _rootPos.z -= total.z * _timeDir;
  }
  // Saved after the wrap shift and before _rootPos is overwritten, as the delta is measured from
  // here.
  const double dx = _rootPos.x, dy = _rootPos.y, dz = _rootPos.z;
  const double w = _blendWeight;
  if (node.get_stitchFinalFrame() && _nextFrame == node.get_lastFrame()) {
    const auto& p1 = orZero(nodes::rootTranslation(node.frameAt(0)));
    const auto& p2 = orZero(nodes::rootTranslation(node.frameAt(1)));
    const auto& p3 = orZero(nodes::rootTranslation(_currentPose));
    // The stitched interval has no motion of its own, so it borrows the step from frame 0 to frame
    // 1 and adds it to the current frame: with 0, 2 and 18 at half weight, x is 18 + 0 + 1 = 19.
    _rootPos.x = p3.x + p1.x + w * (p2.x - p1.x);
    _rootPos.y = p3.y + p1.y + w * (p2.y - p1.y);
    _rootPos.z = p3.z + p1.z + w * (p2.z - p1.z);
  } else {
    // The frame at the next index itself: in the last interval of a
    // looping clip the next pose is frame 0, the motion still runs on.
    const auto& p1 = orZero(nodes::rootTranslation(_currentPose));
    const auto& p2 = orZero(nodes::rootTranslation(node.frameAt(_nextFrame)));
    _rootPos.x = p1.x + w * (p2.x - p1.x);
    _rootPos.y = p1.y + w * (p2.y - p1.y);
    _rootPos.z = p1.z + w * (p2.z - p1.z);
  }
  _rootDelta->x = _rootPos.x - dx;
  _rootDelta->y = _rootPos.y - dy;
  _rootDelta->z = _rootPos.z - dz;
  // Updated last, because the wrap test above compares against the frame of the previous call.
  _oldFrame = _nextFrame;
}

QN_REGISTER_CLASS(SkeletonClipState, "q3d.animators.states.SkeletonClipState", AnimationClipState) {
  c.ctor<IAnimatorPtr, nodes::SkeletonClipNodePtr>(nullptr, nullptr);
  c.propFn("currentPose", [](rt::Object* o) {
    auto* p = static_cast<SkeletonClipState*>(o)->get_currentPose();
    // A null pose is passed on as an empty value.
    return p ? p->self() : rt::Dynamic();
  });
  c.propFn("nextPose", [](rt::Object* o) {
    auto* p = static_cast<SkeletonClipState*>(o)->get_nextPose();
    return p ? p->self() : rt::Dynamic();
  });
  c.methodFn("getSkeletonPose", 1, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<SkeletonClipState*>(o)->getSkeletonPose(rt::deref(rt::arg(a, 0).as<data::Skeleton>())));
  });
  // Members the subclasses use, reachable by name too.
  struct Reach : SkeletonClipState {
    using SkeletonClipState::updatePositionDelta;
    using SkeletonClipState::updateSkeletonPose;
  };
  // The using-declaration makes the member accessible through Reach, yet the pointer still has the
  // type of a SkeletonClipState member, so no Reach object is needed.
  c.method("updatePositionDelta", &Reach::updatePositionDelta);
  struct ReachPose : SkeletonClipState {
    using SkeletonClipState::updateSkeletonPose;
  };
  rt::bindMethod(c, "updateSkeletonPose", &ReachPose::updateSkeletonPose);
}

}  // namespace q3d::animators::states
