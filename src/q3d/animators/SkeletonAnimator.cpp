/*
 * Turns the pose of the playing animation into a palette of joint matrices and skins meshes with
 * it, on the GPU or in software. A time update only marks things as stale; the palette is computed
 * at the next draw or read, from the local pose through the global joints to the skinning
 * matrices. At a draw the set decides the path: either the vertices are morphed here and handed to
 * the sub-geometry, or the palette is uploaded and the joint streams are bound. Both paths read
 * the same palette, and testGPUCompatibility can move the set to the CPU.
 */
#include "q3d/animators/SkeletonAnimator.h"

#include <algorithm>
#include <cmath>

#include "nme/display3D/Context3D.h"
#include "q3d/animators/AnimationTime.h"
#include "q3d/animators/states/ISkeletonAnimationState.h"
#include "q3d/core/base/SkinnedSubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/entities/Mesh.h"
#include "q3d/events/AnimationStateEvent.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::animators {

using core::base::SkinnedSubGeometry;

namespace {
// Three rows of four values, as they fill three registers; the translation is the last value of
// each row.
constexpr double IDENTITY_ROWS[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
}  // namespace

SkeletonAnimator::SkeletonAnimator(const SkeletonAnimationSetPtr& animationSet, data::SkeletonPtr skeleton, bool forceCPU)
    : AnimatorBase(animationSet),
      _numJoints(rt::deref(skeleton).get_numJoints()),
      _skeleton(std::move(skeleton)),
      _forceCPU(forceCPU),
      _jointsPerVertex(rt::deref(animationSet).get_jointsPerVertex()) {
  _globalMatrices.reserve(static_cast<std::size_t>(_numJoints) * 12);
  // Until a pose is computed each joint leaves its vertices where they are. The palette has 12
  // values per joint, so 20 joints take 240, and its size does not change afterwards.
  for (int i = 0; i < _numJoints; ++i) _globalMatrices.insert(_globalMatrices.end(), IDENTITY_ROWS, IDENTITY_ROWS + 12);
}

const std::vector<double>& SkeletonAnimator::get_globalMatrices() {
  if (_globalPropertiesDirty) updateGlobalProperties();
  return _globalMatrices;
}

std::shared_ptr<IAnimator> SkeletonAnimator::clone() {
  // The clone shares the set and the skeleton but starts with an identity palette and nothing
  // playing.
  return std::make_shared<SkeletonAnimator>(std::dynamic_pointer_cast<SkeletonAnimationSet>(_animationSet), _skeleton,
                                            _forceCPU);
}

void SkeletonAnimator::play(const std::string& name, const transitions::IAnimationTransitionPtr& transition,
                            std::optional<double> offset) {
  auto node = nodeToPlay(name);
  if (!node) return;
  // A transition needs a node to blend from, so the first animation played starts directly.
  // Otherwise the node the transition returns is played in place of the wanted one until it
  // completes.
  if (transition && _activeNode) {
    _activeNode = transition->getAnimationNode(std::static_pointer_cast<IAnimator>(shared_from_this()), _activeNode, node,
                                               _absoluteTime);
    // The listener is made once and used for all transitions, so that onTransitionComplete can
    // remove the same one it was added as. The weak pointer keeps the node from owning the
    // animator; locking it makes a late event harmless and holds the animator for the length of
    // the call.
    if (_transitionListener.isNull()) {
      std::weak_ptr<rt::Object> alive = weak_from_this();
      _transitionListener = nme::events::EventDispatcher::makeListener([this, alive](events::AnimationStateEvent& e) {
        if (auto keep = alive.lock()) onTransitionComplete(e);
      });
    }
    rt::deref(_activeNode).addEventListener(events::AnimationStateEvent::TRANSITION_COMPLETE, _transitionListener);
  } else {
    _activeNode = node;
  }
  _activeState = getAnimationState(_activeNode);
  catchUpPosition();
  // Null when the state cannot deliver a skeleton pose; updateGlobalProperties then leaves the
  // palette as it is.
  _activeSkeletonState = dynamic_cast<states::ISkeletonAnimationState*>(_activeState.get());
  start();
  // A missing offset and one that is not a number both mean that the animation is not
  // repositioned. The reset comes after start.
  if (offset && !std::isnan(*offset)) reset(name, truncTime(*offset));
}

void SkeletonAnimator::onTransitionComplete(events::AnimationStateEvent& event) {
  if (event.type != events::AnimationStateEvent::TRANSITION_COMPLETE) return;
  // The listener is removed even when the event turns out to be outdated, since the transition
  // node is finished either way.
  if (const auto& node = event.get_animationNode())
    node->removeEventListener(events::AnimationStateEvent::TRANSITION_COMPLETE, _transitionListener);
  // If play was called again during the blend, the active state is already another one, and the
  // old transition must not replace it.
  if (event.get_animationState() != _activeState || !_activeAnimationName) return;
  // Swaps the transition node for the plain node of the animation, found by the name that is
  // playing.
  _activeNode = rt::deref(_animationSet).getAnimation(*_activeAnimationName);
  _activeState = getAnimationState(_activeNode);
  _activeSkeletonState = dynamic_cast<states::ISkeletonAnimationState*>(_activeState.get());
}

void SkeletonAnimator::updateDeltaTime(int dt) {
  AnimatorBase::updateDeltaTime(dt);
  // Several updates between two draws cost only one computation, as the work waits for the next
  // reader.
  _globalPropertiesDirty = true;
  // Sub-geometries that are gone give their entries up here.
  for (auto it = _skeletonAnimationStates.begin(); it != _skeletonAnimationStates.end();) {
    if (it->second.subGeometry.expired()) {
      // Erasing returns the next entry, so the iterator is advanced only in the other branch.
      it = _skeletonAnimationStates.erase(it);
    } else {
      it->second.state->dirty = true;
      ++it;
    }
  }
}

// A joint takes three registers, so 30 joints on top of 8 used constants need 98. The verdict is
// given to the set and thus holds for every animator that plays it. Without condensing, the whole
// skeleton has to fit.
void SkeletonAnimator::testGPUCompatibility(materials::passes::MaterialPassBase* pass) {
  // Condensed indices shrink the palette to the joints a sub-geometry uses;
  // the other limits hold in both modes.
  const int joints = _useCondensedIndices ? maxCondensedJoints() : _numJoints;
  if (_forceCPU || _jointsPerVertex > 4 ||
      rt::deref(pass).get_numUsedVertexConstants() + 3 * joints > MAX_VERTEX_CONSTANTS)
    rt::deref(_animationSet).cancelGPUCompatibility();
}

int SkeletonAnimator::maxCondensedJoints() const {
  int most = 0;
  for (auto* owner : _owners)
    for (const auto& subMesh : owner->get_subMeshes()) {
      auto g = std::dynamic_pointer_cast<SkinnedSubGeometry>(subMesh->get_subGeometry());
      if (!g || !g->get_jointIndexData()) continue;
      // A count of 0 means the indices have not been condensed yet, so that is done here to learn
      // the count.
      if (g->get_numCondensedJoints() == 0) g->condenseIndexData();
      // The palette is uploaded per sub-geometry, so the largest one decides: with 12 and 20
      // joints the answer is 20, or 60 registers.
      most = std::max(most, g->get_numCondensedJoints());
    }
  return most;
}

void SkeletonAnimator::setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy,
                                      core::base::IRenderable* renderable, int vertexConstantOffset,
                                      int vertexStreamOffset, const std::shared_ptr<cameras::Camera3D>&) {
  // Has to come before the paths part, because the software path reads the same matrices as the
  // upload.
  if (_globalPropertiesDirty) updateGlobalProperties();
  auto* subMesh = dynamic_cast<core::base::SubMesh*>(renderable);
  if (!subMesh) rt::throwInvalidCast();
  auto skinned = std::dynamic_pointer_cast<SkinnedSubGeometry>(subMesh->get_subGeometry());
  if (!skinned) rt::throwInvalidCast();
  auto& g = *skinned;

  // The CPU path whenever the set runs there: the pass then has no skinning code.
  if (rt::deref(_animationSet).get_usesCPU()) {
    auto& state = cpuState(skinned);
    const bool morphed = state.dirty;
    // The vertices are computed once per time update, however many passes draw the sub-geometry.
    // When another animator has left its own vertices there, the second condition below puts this
    // animator's back without computing them again.
    if (morphed) {
      morphGeometry(state, g);
      state.dirty = false;
    }
    // Handing the data over again uploads it again.
    if (morphed || g.storedAnimatedData() != state.animatedVertexData) g.updateAnimatedData(state.animatedVertexData);
    return;
  }
  // Vertices a CPU pass left animated are skinned again from the stored ones.
  if (g.storedAnimatedData()) g.updateAnimatedData(nullptr);

  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  using nme::display3D::Context3DProgramType;
  if (_useCondensedIndices) {
    if (g.get_numCondensedJoints() == 0) g.condenseIndexData();
    // The condensed palette is rebuilt at each draw, because it depends on the sub-geometry's
    // look-up and all sub-geometries share one buffer.
    updateCondensedMatrices(rt::deref(g.get_condensedIndexLookUp()), g.get_numCondensedJoints());
    context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, vertexConstantOffset, _condensedMatrices,
                                          3 * g.get_numCondensedJoints());
  } else {
    context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, vertexConstantOffset, _globalMatrices,
                                          3 * _numJoints);
  }
  // The indices go to the first stream and the weights to the one after it, which is the order the
  // set's vertex code expects.
  g.activateJointIndexBuffer(vertexStreamOffset, stage3DProxy);
  g.activateJointWeightsBuffer(vertexStreamOffset + 1, stage3DProxy);
}

SubGeomAnimationState& SkeletonAnimator::cpuState(const std::shared_ptr<SkinnedSubGeometry>& subGeom) {
  auto& entry = _skeletonAnimationStates[subGeom.get()];
  // A new entry, or one left by a sub-geometry that was at this address before.
  if (!entry.state || entry.subGeometry.lock() != subGeom) {
    // The weak pointer lets updateDeltaTime find out that the sub-geometry is gone; the key alone
    // is only an address.
    entry.subGeometry = subGeom;
    entry.state = std::make_shared<SubGeomAnimationState>(subGeom);
  }
  return *entry.state;
}

void SkeletonAnimator::updateGlobalProperties() {
  // Cleared first, so that the early return below also counts as up to date until the next time
  // update.
  _globalPropertiesDirty = false;
  // Nothing played yet: the palette keeps its rows.
  if (!_activeSkeletonState || !_skeleton) return;
  const auto& skeleton = *_skeleton;
  // Fills _global, which the loop below reads. The pose object for outside readers is only marked
  // stale here and built when asked for.
  localToGlobalPose(*_activeSkeletonState->getSkeletonPose(skeleton), skeleton);
  _globalPoseDirty = true;

  // The pose, the skeleton and the palette may differ in length, so the loop stops at the
  // shortest; palette entries beyond it keep their rows.
  const std::size_t n = std::min({static_cast<std::size_t>(_numJoints), _global.size(), skeleton.joints.size()});
  double* out = _globalMatrices.data();
  for (std::size_t i = 0; i < n; ++i, out += 12) {
    const GlobalJoint& g = _global[i];
    const auto& bindPose = skeleton.joints[i]->inverseBindPose;
    // Column c of the inverse bind pose is b[4c .. 4c + 2]; a short list counts as zeros.
    double padded[16] = {};
    const double* b = padded;
    if (bindPose.size() >= 16)
      b = bindPose.data();
    else
      std::copy(bindPose.begin(), bindPose.end(), padded);
    const double x = g.q[0], y = g.q[1], z = g.q[2], w = g.q[3];
    const double xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const double xy2 = 2 * x * y, xz2 = 2 * x * z, yz2 = 2 * y * z, xw2 = 2 * x * w, yw2 = 2 * y * w, zw2 = 2 * z * w;
    // The rotation matrix of the joint's quaternion, by rows. A quarter turn about z has z and w
    // near 0.707, which gives the rows (0, -1, 0), (1, 0, 0) and (0, 0, 1), so the x axis turns
    // into the y axis. The quaternion is expected to have length 1; another length would scale the
    // matrix.
    const double r[3][3] = {{xx - yy - zz + ww, xy2 - zw2, xz2 + yw2},
                            {xy2 + zw2, -xx + yy - zz + ww, yz2 - xw2},
                            {xz2 - yw2, yz2 + xw2, -xx - yy + zz + ww}};
    for (int row = 0; row < 3; ++row) {
      const double* R = r[row];
      // Multiplies the global joint matrix by the inverse bind pose, so a vertex first goes into
      // the joint's space and then to where the joint is now. An unrotated joint still at its bind
      // position 5 has -5 in the inverse, and with the 5 added below the translation is 0: the
      // vertex does not move.
      for (int c = 0; c < 4; ++c) out[4 * row + c] = R[0] * b[4 * c] + R[1] * b[4 * c + 1] + R[2] * b[4 * c + 2];
      out[4 * row + 3] += g.t[row];
    }
  }
}

const data::SkeletonPosePtr& SkeletonAnimator::get_globalPose() {
  if (_globalPropertiesDirty) updateGlobalProperties();
  // The same pose object is returned each time and its joints are overwritten in place, so a
  // caller that keeps it sees later poses too.
  if (!_globalPoseDirty) return _globalPose;
  _globalPoseDirty = false;
  auto& poses = _globalPose->jointPoses;
  poses.resize(_global.size());
  for (std::size_t i = 0; i < poses.size(); ++i) {
    if (!poses[i]) poses[i] = std::make_shared<data::JointPose>();
    const GlobalJoint& g = _global[i];
    auto& q = *poses[i]->orientation;
    auto& t = *poses[i]->translation;
    q.x = g.q[0], q.y = g.q[1], q.z = g.q[2], q.w = g.q[3];
    t.x = g.t[0], t.y = g.t[1], t.z = g.t[2];
  }
  return _globalPose;
}

// Goes through the joints once, front to back. This works because a parent with a smaller index
// already has its global values when its child is reached.
void SkeletonAnimator::localToGlobalPose(const data::SkeletonPose& sourcePose, const data::Skeleton& skeleton) {
  const auto& source = sourcePose.jointPoses;
  const std::size_t n = source.size();
  _global.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    GlobalJoint& out = _global[i];
    const auto& local = rt::deref(source[i]);
    const auto& lq = *local.orientation;
    const auto& lt = *local.translation;
    // A joint of the pose that the skeleton does not know is treated as a root.
    const int p = i < skeleton.joints.size() ? rt::deref(skeleton.joints[i]).parentIndex : -1;
    // A parent that does not come before its joint (a damaged file) makes a root.
    if (p < 0 || static_cast<std::size_t>(p) >= i) {
      out = GlobalJoint{{lq.x, lq.y, lq.z, lq.w}, {lt.x, lt.y, lt.z}};
      continue;
    }
    const GlobalJoint& parent = _global[static_cast<std::size_t>(p)];
    const double px = parent.q[0], py = parent.q[1], pz = parent.q[2], pw = parent.q[3];
    const double x3 = lt.x, y3 = lt.y, z3 = lt.z;
    // Rotates the child's local position by the parent's quaternion, as parent times position
    // times conjugate, and adds the parent's position. With the parent at (10, 0, 0) turned a
    // quarter about z, a child at local (1, 0, 0) ends up at (10, 1, 0).
    const double w1 = -px * x3 - py * y3 - pz * z3;
    const double x1 = pw * x3 + py * z3 - pz * y3;
    const double y1 = pw * y3 - px * z3 + pz * x3;
    const double z1 = pw * z3 + px * y3 - py * x3;
    out.t[0] = -w1 * px + x1 * pw - y1 * pz + z1 * py + parent.t[0];
    out.t[1] = -w1 * py + x1 * pz + y1 * pw - z1 * px + parent.t[1];
    out.t[2] = -w1 * pz - x1 * py + y1 * px + z1 * pw + parent.t[2];
    const double x2 = lq.x, y2 = lq.y, z2 = lq.z, w2 = lq.w;
    // Parent times local, in this order; the reverse would turn the parent's rotation by the
    // child's.
    out.q[3] = pw * w2 - px * x2 - py * y2 - pz * z2;
    out.q[0] = pw * x2 + px * w2 + py * z2 - pz * y2;
    out.q[1] = pw * y2 - px * z2 + py * w2 + pz * x2;
    out.q[2] = pw * z2 + px * y2 - py * x2 + pz * w2;
  }
}

void SkeletonAnimator::morphGeometry(SubGeomAnimationState& state, SkinnedSubGeometry& subGeom) const {
  const auto& vertices = rt::deref(subGeom.get_vertexData());
  auto& target = *state.animatedVertexData;
  // Copies the whole vertices once, so that the values behind the first nine are right from then
  // on. The loop below rewrites just those nine.
  if (target.size() != vertices.size()) target = vertices;
  const auto& indices = rt::deref(subGeom.get_jointIndexData());
  const auto& weights = rt::deref(subGeom.get_jointWeightsData());
  const std::size_t paletteSize = _globalMatrices.size();
  const std::size_t jpv = static_cast<std::size_t>(std::max(_jointsPerVertex, 0));
  std::size_t j = 0;
  // The joint lists advance by jpv per vertex while v advances by the stride, so vertex 3 with 4
  // joints reads its weights from entry 12.
  for (std::size_t v = 0; v + 9 <= vertices.size(); v += core::base::CompactSubGeometry::STRIDE, j += jpv) {
    const double* P = &vertices[v];
    // Holds the position, the normal and the tangent, three values each. A vertex without a
    // positive weight keeps the zeros and lands at the origin.
    double sums[9] = {};
    // Every joint with a positive weight counts, as on the GPU, where a
    // zero weight adds nothing.
    for (std::size_t k = 0; k < jpv; ++k) {
      const double weight = j + k < weights.size() ? weights[j + k] : 0.0;
      // Written as a negation so that a weight that is not a number is skipped as well.
      if (!(weight > 0)) continue;
      // An index counts registers of four values: joint 2 is stored as 6, and its matrix starts at
      // value 24 of the palette. An index missing from the list stands for joint 0.
      const std::size_t m = j + k < indices.size() ? static_cast<std::size_t>(indices[j + k]) * 4 : 0;
      // A joint the palette does not have moves its share to the origin.
      static const double NONE[12] = {};
      const double* M = m + 12 <= paletteSize ? &_globalMatrices[m] : NONE;
      for (int r = 0; r < 3; ++r) {
        const double* row = M + 4 * r;
        // The position takes the row's fourth value, the translation; the normal and tangent below
        // leave it out, being directions. If joints weighted 0.75 and 0.25 put x at 4 and 8, the
        // sum is 5.
        sums[r] += weight * (row[0] * P[0] + row[1] * P[1] + row[2] * P[2] + row[3]);
        sums[3 + r] += weight * (row[0] * P[3] + row[1] * P[4] + row[2] * P[5]);
        sums[6 + r] += weight * (row[0] * P[6] + row[1] * P[7] + row[2] * P[8]);
      }
    }
    double* out = &target[v];
    for (int e = 0; e < 9; ++e) out[e] = sums[e];
  }
}

void SkeletonAnimator::updateCondensedMatrices(const std::vector<std::uint32_t>& condensedIndexLookUp, int numJoints) {
  _condensedMatrices.clear();
  const std::size_t paletteSize = _globalMatrices.size();
  int i = 0;
  // Runs at least once, so even a count of 0 yields one block of 12 values.
  do {
    const std::size_t at = static_cast<std::size_t>(i) * 3;
    // Three look-up entries belong to a joint and the first one locates its matrix. If entry 3
    // holds 6, the second block is copied from value 24 on, which is joint 2.
    const std::size_t src = at < condensedIndexLookUp.size() ? static_cast<std::size_t>(condensedIndexLookUp[at]) * 4 : 0;
    // Values past the end of the palette become 0, which keeps the block 12 long and the blocks
    // after it in place.
    for (std::size_t e = 0; e < 12; ++e) _condensedMatrices.push_back(src + e < paletteSize ? _globalMatrices[src + e] : 0.0);
  } while (++i < numJoints);
}

QN_REGISTER_CLASS(SkeletonAnimator, "q3d.animators.SkeletonAnimator", AnimatorBase) {
  c.ctor<SkeletonAnimationSetPtr, data::SkeletonPtr, bool>(nullptr, nullptr, rt::declared);
  c.prop("globalMatrices", &SkeletonAnimator::get_globalMatrices);
  c.prop("globalPose", &SkeletonAnimator::get_globalPose);
  c.prop("skeleton", &SkeletonAnimator::get_skeleton);
  c.prop("forceCPU", &SkeletonAnimator::get_forceCPU);
  c.prop("useCondensedIndices", &SkeletonAnimator::get_useCondensedIndices, &SkeletonAnimator::set_useCondensedIndices);
  c.method("play", &SkeletonAnimator::play);
  // Adds no data; the using declarations only make inherited members reachable for the bindings
  // below.
  struct Steps : SkeletonAnimator {
    using SkeletonAnimator::_globalPoseDirty;
    using SkeletonAnimator::localToGlobalPose;
    using SkeletonAnimator::morphGeometry;
    using SkeletonAnimator::onTransitionComplete;
    using SkeletonAnimator::updateCondensedMatrices;
    using SkeletonAnimator::updateGlobalProperties;
  };
  c.method("updateGlobalProperties", &Steps::updateGlobalProperties);
  rt::bindMethod(c, "onTransitionComplete", &Steps::onTransitionComplete);
  // The global pose is read again after a script wrote the joints.
  rt::bindMethod(c, "localToGlobalPose",
                 [](SkeletonAnimator* self, const data::SkeletonPose& pose, const data::Skeleton& skeleton) {
                   auto* steps = static_cast<Steps*>(self);
                   steps->localToGlobalPose(pose, skeleton);
                   // The joints were rewritten outside updateGlobalProperties, so get_globalPose
                   // has to copy them afresh.
                   steps->_globalPoseDirty = true;
                 });
  rt::bindMethod(c, "morphGeometry",
                 [](SkeletonAnimator* self, SubGeomAnimationState& state, core::base::SkinnedSubGeometry& subGeom) {
                   // Checked here because morphGeometry dereferences the vertex data directly, and
                   // a script may pass in a state without any.
                   if (!state.animatedVertexData) throw rt::Error("The animation state has no vertex data");
                   static_cast<Steps*>(self)->morphGeometry(state, subGeom);
                 });
  // One palette block a joint of the look-up (at least one): a count past
  // the look-up would only fill memory with zeros.
  rt::bindMethod(c, "updateCondensedMatrices",
                 [](SkeletonAnimator* self, const std::vector<std::uint32_t>& lookUp, int numJoints) {
                   // Three entries are needed per joint, so 4 joints require a look-up of 12.
                   // Counts up to 1 pass, since one block is made in any case.
                   if (numJoints > 1 && static_cast<std::size_t>(numJoints) * 3 > lookUp.size())
                     throw rt::Error("The look-up holds fewer joints than asked for");
                   static_cast<Steps*>(self)->updateCondensedMatrices(lookUp, numJoints);
                 });
}

}  // namespace q3d::animators
