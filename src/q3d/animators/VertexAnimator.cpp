/*
 * Drives the two-pose blend from the CPU side. A time step fetches the current and next frame
 * geometry and their weights from the active state; setRenderState() uploads the weights and binds
 * the matching sub-geometries from vertexStreamOffset on. Until a step has supplied poses,
 * setNullPose() binds the mesh's own data instead. The normals flag lives in the shared set, so
 * the set's activate() has to run for a pass before its draws.
 */
#include "q3d/animators/VertexAnimator.h"

#include <cmath>

#include "nme/display3D/Context3D.h"
#include "q3d/animators/AnimationTime.h"
#include "q3d/animators/states/IVertexAnimationState.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::animators {

using nme::display3D::Context3DProgramType;

// Pose count and blend mode are copied once; the set has no setters for them, so the copies stay
// in step.
VertexAnimator::VertexAnimator(const VertexAnimationSetPtr& vertexAnimationSet)
    : AnimatorBase(vertexAnimationSet),
      _vertexAnimationSet(vertexAnimationSet),
      _numPoses(rt::deref(vertexAnimationSet).get_numPoses()),
      _blendMode(rt::deref(vertexAnimationSet).get_blendMode()) {}

std::shared_ptr<IAnimator> VertexAnimator::clone() { return std::make_shared<VertexAnimator>(_vertexAnimationSet); }

void VertexAnimator::play(const std::string& name, const transitions::IAnimationTransitionPtr&,
                          std::optional<double> offset) {
  auto node = nodeToPlay(name);
  if (!node) return;
  _activeNode = node;
  _activeState = getAnimationState(node);
  catchUpPosition();
  _activeVertexState = dynamic_cast<states::IVertexAnimationState*>(_activeState.get());
  start();
  // No offset resets to 0, a number resets to its truncTime() value, and NaN skips the reset.
  // Absence is tested first because an empty optional must not be read.
  if (!offset || !std::isnan(*offset)) reset(name, offset ? truncTime(*offset) : 0);
}

void VertexAnimator::updateDeltaTime(int dt) {
  AnimatorBase::updateDeltaTime(dt);
  // Before the first vertex clip this return leaves _poses empty, which is what sends
  // setRenderState() to the null pose.
  if (!_activeVertexState) return;
  _poses.resize(static_cast<std::size_t>(_numPoses));
  _poses[0] = _activeVertexState->get_currentGeometry();
  _poses[1] = _activeVertexState->get_nextGeometry();
  // A blend weight of 0.25 makes the pair 0.75 and 0.25; as they add up to 1, two equal poses
  // blend to themselves.
  _weights[1] = _activeVertexState->get_blendWeight();
  _weights[0] = 1 - _weights[1];
}

void VertexAnimator::setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy,
                                    core::base::IRenderable* renderable, int vertexConstantOffset,
                                    int vertexStreamOffset, const std::shared_ptr<cameras::Camera3D>&) {
  if (_poses.empty()) {
    setNullPose(stage3DProxy, renderable, vertexConstantOffset, vertexStreamOffset);
    return;
  }
  auto* subMesh = dynamic_cast<core::base::SubMesh*>(renderable);
  if (!subMesh) rt::throwInvalidCast();
  const std::size_t r = static_cast<std::size_t>(subMesh->get_index());
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, vertexConstantOffset, _weights, 1);

  auto subGeometryOf = [&](const core::base::GeometryPtr& pose) -> core::base::SubGeometryBasePtr {
    // The part of the pose with the sub-mesh's own index; null when the pose is missing or has
    // fewer parts, and the callers below handle that.
    if (pose && r < pose->get_subGeometries().size()) return pose->get_subGeometries()[r];
    return nullptr;
  };
  int firstPose = 0;
  if (_blendMode == data::VertexAnimationMode::ABSOLUTE) {
    firstPose = 1;
    // The mesh's own streams show the current frame.
    if (auto current = subGeometryOf(_poses[0])) subMesh->set_subGeometry(current);
  }
  const bool normals = _vertexAnimationSet->get_useNormals();
  int stream = vertexStreamOffset;
  for (int j = firstPose; j < _numPoses; ++j) {
    auto g = subGeometryOf(_poses[static_cast<std::size_t>(j)]);
    if (!g) g = subMesh->get_subGeometry();
    auto& sub = rt::deref(g);
    // Position, then normal, pose by pose, as poseStream() numbers them: from stream 3 with
    // normals, absolute mode fills 3 and 4, additive mode 3 to 6.
    sub.activateVertexBuffer(stream++, stage3DProxy);
    if (normals) sub.activateVertexNormalBuffer(stream++, stage3DProxy);
  }
}

void VertexAnimator::setNullPose(const core::managers::Stage3DProxyPtr& stage3DProxy,
                                 core::base::IRenderable* renderable, int vertexConstantOffset,
                                 int vertexStreamOffset) {
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  auto& r = rt::deref(renderable);
  // The mesh's own streams stand in for every pose the program reads; in
  // additive mode with zero weights, so that they add nothing.
  const bool additive = _blendMode != data::VertexAnimationMode::ABSOLUTE;
  static const std::vector<double> none{0, 0, 0, 0};
  // When setRenderState() comes here, _weights still hold 1, 0, 0, 0, so in absolute mode pose 0,
  // the mesh itself, counts alone.
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, vertexConstantOffset, additive ? none : _weights,
                                        1);
  const bool normals = _vertexAnimationSet->get_useNormals();
  int stream = vertexStreamOffset;
  for (int j = additive ? 0 : 1; j < _numPoses; ++j) {
    r.activateVertexBuffer(stream++, stage3DProxy);
    if (normals) r.activateVertexNormalBuffer(stream++, stage3DProxy);
  }
}

QN_REGISTER_CLASS(VertexAnimator, "q3d.animators.VertexAnimator", AnimatorBase) {
  c.ctor<VertexAnimationSetPtr>(nullptr);
  c.method("play", &VertexAnimator::play);
  // The using declaration makes the protected method nameable, so that its address can be taken;
  // no ReachPose object is created.
  struct ReachPose : VertexAnimator {
    using VertexAnimator::setNullPose;
  };
  c.method("setNullPose", &ReachPose::setNullPose);
}

}  // namespace q3d::animators
