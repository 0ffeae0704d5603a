/*
 * Passes a velocity node's vector and register slot to the shared render step of
 * ParticleStateBase, which uploads or binds according to the node's mode. No time enters here; the
 * state supplies the bare velocity.
 */
#include "q3d/animators/states/ParticleVelocityState.h"

#include "q3d/animators/ParticleAnimator.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"

namespace q3d::animators::states {

// The node must exist, as its vector is read here. Editing that vector in place reaches the node
// as well; set_velocity swaps it for this state alone.
ParticleVelocityState::ParticleVelocityState(const std::shared_ptr<ParticleAnimator>& animator,
                                             const nodes::ParticleVelocityNodePtr& particleVelocityNode)
    : ParticleStateBase(animator, particleVelocityNode),
      _particleVelocityNode(particleVelocityNode),
      _velocity(rt::deref(particleVelocityNode)._velocity) {}

// _velocity counts in GLOBAL mode only; the other modes bind the stream.
void ParticleVelocityState::setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable*,
                                           const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                                           const Camera3DPtr&) {
  setVectorRenderState(stage3DProxy, animationSubGeometry, animationRegisterCache,
                       nodes::ParticleVelocityNode::VELOCITY_INDEX, _velocity);
}

QN_REGISTER_CLASS(ParticleVelocityState, "q3d.animators.states.ParticleVelocityState", ParticleStateBase) {
  c.ctor<std::shared_ptr<ParticleAnimator>, nodes::ParticleVelocityNodePtr>(nullptr, nullptr);
  c.prop("velocity", &ParticleVelocityState::get_velocity, &ParticleVelocityState::set_velocity);
  c.field("_particleVelocityNode", &ParticleVelocityState::_particleVelocityNode);
  c.field("_velocity", &ParticleVelocityState::_velocity);
  c.method("getVelocities", &ParticleVelocityState::getVelocities);
  // Replacing the list is what triggers a rewrite; altering a vector from getVelocities in place
  // does not.
  c.method("setVelocities", &ParticleVelocityState::setVelocities);
}

}  // namespace q3d::animators::states
