/*
 * Feeds a position node's data to each draw by handing _position and the node's register slot to
 * the base class's setVectorRenderState, which chooses between constant and stream by the node's
 * mode.
 */
#include "q3d/animators/states/ParticlePositionState.h"

#include "q3d/animators/ParticleAnimator.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"

namespace q3d::animators::states {

// Since the vector is shared with the node, changing its components in place affects the node too,
// while set_position redirects only this state.
ParticlePositionState::ParticlePositionState(const std::shared_ptr<ParticleAnimator>& animator,
                                             const nodes::ParticlePositionNodePtr& particlePositionNode)
    : ParticleStateBase(animator, particlePositionNode),
      _particlePositionNode(particlePositionNode),
      _position(rt::deref(particlePositionNode)._position) {}

// _position is read afresh at each draw, so a change needs no notification; it matters in GLOBAL
// mode only.
void ParticlePositionState::setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable*,
                                           const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                                           const Camera3DPtr&) {
  setVectorRenderState(stage3DProxy, animationSubGeometry, animationRegisterCache,
                       nodes::ParticlePositionNode::POSITION_INDEX, _position);
}

QN_REGISTER_CLASS(ParticlePositionState, "q3d.animators.states.ParticlePositionState", ParticleStateBase) {
  c.ctor<std::shared_ptr<ParticleAnimator>, nodes::ParticlePositionNodePtr>(nullptr, nullptr);
  c.prop("position", &ParticlePositionState::get_position, &ParticlePositionState::set_position);
  c.field("_particlePositionNode", &ParticlePositionState::_particlePositionNode);
  c.field("_position", &ParticlePositionState::_position);
  c.method("getPositions", &ParticlePositionState::getPositions);
  // Call this to change per-particle values: editing a vector obtained from getPositions doesn't
  // trigger a rewrite.
  c.method("setPositions", &ParticlePositionState::setPositions);
}

}  // namespace q3d::animators::states
