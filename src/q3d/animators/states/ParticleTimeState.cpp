/*
 * Gives each draw the two inputs of particle timing: a per-particle stream, which is only bound
 * here, and the current time as a constant. They use separate registers, each looked up by its own
 * index.
 */
#include "q3d/animators/states/ParticleTimeState.h"

#include "q3d/animators/ParticleAnimator.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"

namespace q3d::animators::states {

using nodes::ParticleTimeNode;

// The true marks the state as needing time updates, as the uploaded constant is taken from _time.
ParticleTimeState::ParticleTimeState(const std::shared_ptr<ParticleAnimator>& animator,
                                     const nodes::ParticleTimeNodePtr& particleTimeNode)
    : ParticleStateBase(animator, particleTimeNode, true), _particleTimeNode(particleTimeNode) {}

void ParticleTimeState::setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable*,
                                       const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                                       const Camera3DPtr&) {
  rt::deref(animationSubGeometry)
      .activateVertexBuffer(animationRegisterCache.getRegisterIndex(_animationNode, ParticleTimeNode::TIME_STREAM_INDEX),
                            rt::deref(_particleTimeNode).dataOffset, stage3DProxy,
                            nme::display3D::Context3DVertexBufferFormat::FLOAT_4);
  // Milliseconds become seconds, so 1500 gives 1.5; the floating-point divisor keeps the fraction
  // even for a whole-number _time.
  const double t = _time / 1000.0;
  animationRegisterCache.setVertexConst(
      animationRegisterCache.getRegisterIndex(_animationNode, ParticleTimeNode::TIME_CONSTANT_INDEX), t, t, t, t);
}

QN_REGISTER_CLASS(ParticleTimeState, "q3d.animators.states.ParticleTimeState", ParticleStateBase) {
  c.ctor<std::shared_ptr<ParticleAnimator>, nodes::ParticleTimeNodePtr>(nullptr, nullptr);
  c.field("_particleTimeNode", &ParticleTimeState::_particleTimeNode);
}

}  // namespace q3d::animators::states
