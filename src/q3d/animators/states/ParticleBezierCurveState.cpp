/*
 * Supplies the control and end points of a particle curve to the vertex registers at each draw.
 * The constructor takes the points from the node, and setRenderState picks per-particle streams or
 * shared constants by the node's mode. In the constant case it reads the state's points afresh, so
 * no rebuild step is needed after a change.
 */
#include "q3d/animators/states/ParticleBezierCurveState.h"

#include "q3d/animators/ParticleAnimator.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"

namespace q3d::animators::states {

using nodes::ParticleBezierCurveNode;

ParticleBezierCurveState::ParticleBezierCurveState(const std::shared_ptr<ParticleAnimator>& animator,
                                                   const nodes::ParticleBezierCurveNodePtr& particleBezierCurveNode)
    : ParticleStateBase(animator, particleBezierCurveNode),
      _particleBezierCurveNode(particleBezierCurveNode),
      _controlPoint(rt::deref(particleBezierCurveNode)._controlPoint),
      _endPoint(rt::deref(particleBezierCurveNode)._endPoint) {}

void ParticleBezierCurveState::setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable*,
                                              const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                                              const Camera3DPtr&) {
  // The same index names a vertex stream or a constant, depending on the branch taken below.
  const int control = animationRegisterCache.getRegisterIndex(_animationNode, ParticleBezierCurveNode::BEZIER_CONTROL_INDEX);
  const int end = animationRegisterCache.getRegisterIndex(_animationNode, ParticleBezierCurveNode::BEZIER_END_INDEX);
  if (_particleNode->get_mode() == data::ParticlePropertiesMode::LOCAL_STATIC) {
    auto& data = rt::deref(animationSubGeometry);
    // Each vertex holds six floats for this node, control before end: a dataOffset of 8 puts
    // control at 8 to 10 and end at 11 to 13.
    const int offset = _particleNode->dataOffset;
    data.activateVertexBuffer(control, offset, stage3DProxy, nme::display3D::Context3DVertexBufferFormat::FLOAT_3);
    data.activateVertexBuffer(end, offset + 3, stage3DProxy, nme::display3D::Context3DVertexBufferFormat::FLOAT_3);
  } else {
    const auto& c = rt::deref(_controlPoint);
    const auto& e = rt::deref(_endPoint);
    animationRegisterCache.setVertexConst(control, c.x, c.y, c.z);
    animationRegisterCache.setVertexConst(end, e.x, e.y, e.z);
  }
}

QN_REGISTER_CLASS(ParticleBezierCurveState, "q3d.animators.states.ParticleBezierCurveState", ParticleStateBase) {
  c.ctor<std::shared_ptr<ParticleAnimator>, nodes::ParticleBezierCurveNodePtr>(nullptr, nullptr);
  c.prop("controlPoint", &ParticleBezierCurveState::get_controlPoint, &ParticleBezierCurveState::set_controlPoint);
  c.prop("endPoint", &ParticleBezierCurveState::get_endPoint, &ParticleBezierCurveState::set_endPoint);
  // The point setters do nothing but assign, so writing these point fields by name has the same
  // effect as using the properties.
  c.field("_particleBezierCurveNode", &ParticleBezierCurveState::_particleBezierCurveNode);
  c.field("_controlPoint", &ParticleBezierCurveState::_controlPoint);
  c.field("_endPoint", &ParticleBezierCurveState::_endPoint);
}

}  // namespace q3d::animators::states
