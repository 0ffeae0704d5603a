/*
 * Stamps a followed object's position, rotation or both into a sub-mesh's particles as their
 * cycles begin, so a particle keeps the sample of its birth until its next cycle. setRenderState
 * samples the target, picks one of three thin writers by the node's flags, then binds the floats;
 * the writers share write, which finds the newborn particles and fills their vertices. The last
 * samples are kept per vertex data in _previous and the last draw time on the data itself, so
 * sub-meshes drawn by one state don't mix their histories.
 */
#include "q3d/animators/states/ParticleFollowState.h"

#include <cmath>

#include "q3d/animators/ParticleAnimator.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/base/SubGeometryBase.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/math/MathConsts.h"
#include "q3d/entities/Entity.h"
#include "rt/Bind.h"

namespace q3d::animators::states {

using nodes::ParticleFollowNode;
using nme::geom::Vector3D;
using nme::geom::Vector3DPtr;

// The true marks the state as needing time updates. _smooth is copied from the node, so set_smooth
// later changes this state alone.
ParticleFollowState::ParticleFollowState(const std::shared_ptr<ParticleAnimator>& animator,
                                         const nodes::ParticleFollowNodePtr& particleFollowNode)
    : ParticleStateBase(animator, particleFollowNode, true),
      _particleFollowNode(particleFollowNode),
      _smooth(rt::deref(particleFollowNode)._smooth) {}

void ParticleFollowState::setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                                         const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                                         const Camera3DPtr&) {
  const auto& node = rt::deref(_particleFollowNode);
  if (_followTarget) {
    if (node._usesPosition) {
      const auto p = _followTarget->get_position();
      const auto& e = rt::deref(rt::deref(renderable).get_sourceEntity());
      // Divides out the drawn entity's scale: a target at x = 10 under scaleX = 2 is stored as 5,
      // which that scale turns back into 10. Without a target, both vectors keep their last
      // values.
      _targetPos->setTo(p->x / e.get_scaleX(), p->y / e.get_scaleY(), p->z / e.get_scaleZ());
    }
    if (node._usesRotation) {
      _targetEuler->setTo(_followTarget->get_rotationX(), _followTarget->get_rotationY(), _followTarget->get_rotationZ());
      _targetEuler->scaleBy(core::math::MathConsts::DEGREES_TO_RADIANS);
    }
  }
  auto& data = rt::deref(animationSubGeometry);
  Sample& previous = _previous[&data];
  if (!previous.pos) previous.pos = _targetPos->clone();
  if (!previous.euler) previous.euler = _targetEuler->clone();
  // These are the map entry's own vectors, not copies, so the copyFrom calls at the end update the
  // entry for the next draw of this data.
  _prePos = previous.pos;
  _preEuler = previous.euler;

  const double currentTime = _time / 1000.0;
  const double deltaTime = currentTime - data.previousTime;
  // A second draw at the same time skips the writers, because write would divide by a deltaTime of
  // 0 when smoothing. The streams still have to be bound for it.
  const bool moved = data.previousTime != currentTime;
  const auto bind = [&](int parameter, int offset) {
    data.activateVertexBuffer(animationRegisterCache.getRegisterIndex(_animationNode, parameter), offset, stage3DProxy,
                              nme::display3D::Context3DVertexBufferFormat::FLOAT_3);
  };
  const int offset = node.dataOffset;
  if (node._usesPosition && node._usesRotation) {
    // The writer runs before the binds, so that a changed buffer is already invalidated when it is
    // activated. Position takes the first three floats and rotation the next three, the order in
    // which write lays them out.
    if (moved) processPositionAndRotation(currentTime, deltaTime, animationSubGeometry);
    bind(ParticleFollowNode::FOLLOW_POSITION_INDEX, offset);
    bind(ParticleFollowNode::FOLLOW_ROTATION_INDEX, offset + 3);
  } else if (node._usesPosition) {
    if (moved) processPosition(currentTime, deltaTime, animationSubGeometry);
    bind(ParticleFollowNode::FOLLOW_POSITION_INDEX, offset);
  } else if (node._usesRotation) {
    if (moved) precessRotation(currentTime, deltaTime, animationSubGeometry);
    bind(ParticleFollowNode::FOLLOW_ROTATION_INDEX, offset);
  }
  // The samples and the time move on only after the writers have used the old ones, and they move
  // together, since the next velocity is the sample difference over the time difference.
  _prePos->copyFrom(_targetPos);
  _preEuler->copyFrom(_targetEuler);
  data.previousTime = currentTime;
}

void ParticleFollowState::processPositionAndRotation(double currentTime, double deltaTime,
                                                     const SubGeometryPtr& animationSubGeometry) {
  write(currentTime, deltaTime, rt::deref(animationSubGeometry), true, true);
}

void ParticleFollowState::processPosition(double currentTime, double deltaTime, const SubGeometryPtr& animationSubGeometry) {
  write(currentTime, deltaTime, rt::deref(animationSubGeometry), true, false);
}

void ParticleFollowState::precessRotation(double currentTime, double deltaTime, const SubGeometryPtr& animationSubGeometry) {
  write(currentTime, deltaTime, rt::deref(animationSubGeometry), false, true);
}

void ParticleFollowState::write(double currentTime, double deltaTime, data::AnimationSubGeometry& target, bool position,
                                bool rotation) {
  // The followed vectors in block order, with their rates of change from
  // this sample back to the previous one.
  struct Followed {
    // velocity stays null without smoothing; the loop below reads it only under the same _smooth
    // test.
    Vector3DPtr now, velocity;
  };
  std::vector<Followed> followed;
  const auto follow = [&](const Vector3DPtr& now, const Vector3DPtr& before) {
    Vector3DPtr velocity;
    if (_smooth) {
      velocity = rt::deref(before).subtract(now);
      // The difference is previous minus present, so the rate points back in time. With x going
      // from 0 to 10 in 0.5 s it is -20, and a particle born 0.1 s ago gets 10 + (-20 * 0.1) = 8.
      // On fresh data deltaTime is infinite, the factor is 0 and the present sample is used as it
      // is.
      velocity->scaleBy(1 / deltaTime);
    }
    followed.push_back({now, velocity});
  };
  if (position) follow(_targetPos, _prePos);
  if (rotation) follow(_targetEuler, _preEuler);

  const auto& records = rt::deref(target.animationParticles);
  const auto& vertexData = target.get_vertexData();
  const int stride = target.get_totalLenOfOneVertex();
  const int offset = _particleNode->dataOffset;
  const int count = static_cast<int>(followed.size()) * 3;
  bool changed = false;
  double values[6];
  for (const auto& record : records) {
    const auto& d = rt::deref(record);
    // The floor drops completed cycles: at 7 s, a particle with startTime 1 and totalTime 4 has k
    // = 1.5 and is 2 s into its cycle. A zero totalTime makes k meaningless, but then t doesn't
    // use it.
    const double k = (currentTime - d.startTime) / d.totalTime;
    // The time since the particle's present cycle began; a particle without
    // a cycle length counts as just born.
    const double t = d.totalTime != 0 ? (k - std::floor(k)) * d.totalTime : 0;
    // Skips particles already alive at the previous draw. With deltaTime 0.1, an age of 0.05 is
    // written and one of 0.3 is left with its birth sample.
    if (t - deltaTime > 0) continue;
    for (std::size_t f = 0; f < followed.size(); ++f) {
      const auto& now = *followed[f].now;
      double* v = values + 3 * f;
      v[0] = now.x;
      v[1] = now.y;
      v[2] = now.z;
      if (_smooth) {
        temp->copyFrom(followed[f].velocity);
        temp->scaleBy(t);
        v[0] += temp->x;
        v[1] += temp->y;
        v[2] += temp->z;
      }
    }
    // Position in the array of the particle's first float for this node. The comparison looks at
    // its first vertex only, which suffices while all vertices of a particle carry the same
    // values; an index outside the array bypasses it and goes on to the write.
    const std::size_t inc = static_cast<std::size_t>(d.startVertexIndex) * static_cast<std::size_t>(stride) +
                            static_cast<std::size_t>(offset);
    if (d.startVertexIndex >= 0 && inc + static_cast<std::size_t>(count) <= vertexData.size() &&
        std::equal(values, values + count, vertexData.begin() + static_cast<std::ptrdiff_t>(inc)))
      continue;
    changed = true;
    target.writeVertices(d.startVertexIndex, d.numVertices, offset, values, count);
  }
  // Draws that change no particle leave the buffer valid and so cause no new upload.
  if (changed) target.invalidateBuffer();
}

// The strings are the names used for lookup at run time. They are independent of the C++
// identifiers, so renaming a member here doesn't rename it for such callers.
QN_REGISTER_CLASS(ParticleFollowState, "q3d.animators.states.ParticleFollowState", ParticleStateBase) {
  c.ctor<std::shared_ptr<ParticleAnimator>, nodes::ParticleFollowNodePtr>(nullptr, nullptr);
  c.prop("followTarget", &ParticleFollowState::get_followTarget, &ParticleFollowState::set_followTarget);
  c.prop("smooth", &ParticleFollowState::get_smooth, &ParticleFollowState::set_smooth);
  c.method("processPositionAndRotation", &ParticleFollowState::processPositionAndRotation);
  c.method("processPosition", &ParticleFollowState::processPosition);
  c.method("precessRotation", &ParticleFollowState::precessRotation);
  c.field("_particleFollowNode", &ParticleFollowState::_particleFollowNode);
  c.field("_followTarget", &ParticleFollowState::_followTarget, rt::notNull);
  c.field("_targetPos", &ParticleFollowState::_targetPos, rt::notNull);
  c.field("_targetEuler", &ParticleFollowState::_targetEuler, rt::notNull);
  c.field("_prePos", &ParticleFollowState::_prePos, rt::notNull);
  c.field("_preEuler", &ParticleFollowState::_preEuler, rt::notNull);
  c.field("_smooth", &ParticleFollowState::_smooth);
  c.field("temp", &ParticleFollowState::temp);
}

}  // namespace q3d::animators::states
