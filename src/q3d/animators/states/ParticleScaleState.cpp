/*
 * Supplies a scale node's parameters to each draw, either as one constant or as a per-particle
 * stream. The constant is derived, so the constructor and the property setters go through
 * updateScaleData, and setRenderState only reads the finished _scaleData.
 */
#include "q3d/animators/states/ParticleScaleState.h"

#include "q3d/animators/ParticleAnimator.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"

namespace q3d::animators::states {

using data::ParticlePropertiesMode;
using nodes::ParticleScaleNode;
using nme::display3D::Context3DVertexBufferFormat;

// The parameters are copied, so later changes to this state leave the node and its other states
// alone.
ParticleScaleState::ParticleScaleState(const std::shared_ptr<ParticleAnimator>& animator,
                                       const nodes::ParticleScaleNodePtr& particleScaleNode)
    : ParticleStateBase(animator, particleScaleNode),
      _particleScaleNode(particleScaleNode),
      _usesCycle(rt::deref(particleScaleNode)._usesCycle),
      _usesPhase(rt::deref(particleScaleNode)._usesPhase),
      _minScale(rt::deref(particleScaleNode)._minScale),
      _maxScale(rt::deref(particleScaleNode)._maxScale),
      _cycleDuration(rt::deref(particleScaleNode)._cycleDuration),
      _cyclePhase(rt::deref(particleScaleNode)._cyclePhase) {
  // Runs in the body because it needs the node and all the copied parameters in place.
  updateScaleData();
}

void ParticleScaleState::updateScaleData() {
  // In the other modes there is no shared constant to build, so _scaleData stays null.
  if (_particleScaleNode->get_mode() != ParticlePropertiesMode::GLOBAL) return;
  const auto d = ParticleScaleNode::scaleData(_usesCycle, _minScale, _maxScale, _cycleDuration, _cyclePhase);
  // A new vector replaces the old one only after scaleData has returned, so a failure there can't
  // leave a half-changed constant.
  _scaleData = std::make_shared<nme::geom::Vector3D>(d[0], d[1], d[2], d[3]);
}

void ParticleScaleState::setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable*,
                                        const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                                        const Camera3DPtr&) {
  const int index = animationRegisterCache.getRegisterIndex(_animationNode, ParticleScaleNode::SCALE_INDEX);
  if (_particleNode->get_mode() == ParticlePropertiesMode::LOCAL_STATIC) {
    // The format sets how many floats are read per vertex: two without a cycle, three with one,
    // four with a cycle and a phase. _usesPhase alone has no effect: without a cycle the format is
    // FLOAT_2 even if it is set.
    const auto format = !_usesCycle  ? Context3DVertexBufferFormat::FLOAT_2
                        : _usesPhase ? Context3DVertexBufferFormat::FLOAT_4
                                     : Context3DVertexBufferFormat::FLOAT_3;
    rt::deref(animationSubGeometry).activateVertexBuffer(index, _particleNode->dataOffset, stage3DProxy, format);
  } else {
    const auto& d = rt::deref(_scaleData);
    // All four components carry data here, unlike setVectorRenderState, which sends 0 as the
    // fourth.
    animationRegisterCache.setVertexConst(index, d.x, d.y, d.z, d.w);
  }
}

QN_REGISTER_CLASS(ParticleScaleState, "q3d.animators.states.ParticleScaleState", ParticleStateBase) {
  c.ctor<std::shared_ptr<ParticleAnimator>, nodes::ParticleScaleNodePtr>(nullptr, nullptr);
  c.prop("minScale", &ParticleScaleState::get_minScale, &ParticleScaleState::set_minScale);
  c.prop("maxScale", &ParticleScaleState::get_maxScale, &ParticleScaleState::set_maxScale);
  c.prop("cycleDuration", &ParticleScaleState::get_cycleDuration, &ParticleScaleState::set_cycleDuration);
  c.prop("cyclePhase", &ParticleScaleState::get_cyclePhase, &ParticleScaleState::set_cyclePhase);
  c.method("updateScaleData", &ParticleScaleState::updateScaleData);
  c.field("_particleScaleNode", &ParticleScaleState::_particleScaleNode, rt::notNull);
  c.field("_usesCycle", &ParticleScaleState::_usesCycle);
  c.field("_usesPhase", &ParticleScaleState::_usesPhase);
  // Writing these fields by name bypasses the setters, so the constant stays as it was until
  // updateScaleData next runs; the minScale and similar properties rebuild it at once.
  c.field("_minScale", &ParticleScaleState::_minScale);
  c.field("_maxScale", &ParticleScaleState::_maxScale);
  c.field("_cycleDuration", &ParticleScaleState::_cycleDuration);
  c.field("_cyclePhase", &ParticleScaleState::_cyclePhase);
  c.field("_scaleData", &ParticleScaleState::_scaleData);
}

}  // namespace q3d::animators::states
