/*
 * Prepares colour constants for a particle node and sends them, or the per-particle colour
 * streams, to the registers at each draw. The constructor copies the node's settings and calls
 * updateColorData, which the property setters call again after each change. setRenderState does no
 * colour maths: it uploads the vectors built there or binds buffers. The uses flags steer both
 * methods, so a flag switched on later needs updateColorData before the next draw.
 */
#include "q3d/animators/states/ParticleColorState.h"

#include <cmath>

#include "nme/errors/Error.h"
#include "q3d/animators/ParticleAnimator.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"

namespace q3d::animators::states {

using data::ParticlePropertiesMode;
using nodes::ParticleColorNode;

namespace {
// The four array entries become x, y, z and w in that order, the same order upload sends them in.
nme::geom::Vector3DPtr vector(const ParticleColorNode::Vector& v) {
  return std::make_shared<nme::geom::Vector3D>(v[0], v[1], v[2], v[3]);
}
void upload(data::AnimationRegisterCache& cache, int index, const nme::geom::Vector3DPtr& v) {
  const auto& value = rt::deref(v);
  cache.setVertexConst(index, value.x, value.y, value.z, value.w);
}
}  // namespace

// The colour pointers are shared with the node, while the flags, duration and phase are copies
// that can then differ per state.
ParticleColorState::ParticleColorState(const std::shared_ptr<ParticleAnimator>& animator,
                                       const nodes::ParticleColorNodePtr& particleColorNode)
    : ParticleStateBase(animator, particleColorNode),
      _particleColorNode(particleColorNode),
      _usesMultiplier(rt::deref(particleColorNode)._usesMultiplier),
      _usesOffset(rt::deref(particleColorNode)._usesOffset),
      _usesCycle(rt::deref(particleColorNode)._usesCycle),
      _usesPhase(rt::deref(particleColorNode)._usesPhase),
      _startColor(rt::deref(particleColorNode)._startColor),
      _endColor(rt::deref(particleColorNode)._endColor),
      _cycleDuration(rt::deref(particleColorNode)._cycleDuration),
      _cyclePhase(rt::deref(particleColorNode)._cyclePhase) {
  // Must come after the initialisers, since it reads the flags, the colours and the cycle values.
  updateColorData();
}

void ParticleColorState::updateColorData() {
  if (_usesCycle) {
    // Checked before anything is assigned, and just when a cycle is in use; otherwise the duration
    // is ignored and may be 0.
    if (_cycleDuration <= 0)
      nme::errors::Error::raise(std::make_shared<nme::errors::Error>("the cycle duration must be greater than zero"));
    // x is the angle per unit of time and y the phase in radians: a duration of 4 and a phase of
    // 90 give about 1.571 for both.
    _cycleData = std::make_shared<nme::geom::Vector3D>(M_PI * 2 / _cycleDuration, _cyclePhase * M_PI / 180, 0, 0);
  }
  // In other modes the shared vectors stay null, so setting a colour there changes no constant.
  if (_particleColorNode->get_mode() != ParticlePropertiesMode::GLOBAL) return;
  const auto v = ParticleColorNode::colorVectors(rt::deref(_startColor), rt::deref(_endColor), _usesCycle, true);
  // A part that is not in use gets no vectors; setRenderState tests the same flag before it
  // uploads them.
  if (_usesMultiplier) {
    _startMultiplierData = vector(v.startMultiplier);
    _deltaMultiplierData = vector(v.deltaMultiplier);
  }
  if (_usesOffset) {
    _startOffsetData = vector(v.startOffset);
    _deltaOffsetData = vector(v.deltaOffset);
  }
}

void ParticleColorState::setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable*,
                                        const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                                        const Camera3DPtr&) {
  // Leaves before any register lookup when the cache asks for no fragment animation.
  if (!animationRegisterCache.needFragmentAnimation) return;
  const auto index = [&](int parameter) { return animationRegisterCache.getRegisterIndex(_animationNode, parameter); };
  const bool perParticle = _particleNode->get_mode() == ParticlePropertiesMode::LOCAL_STATIC;
  // Captured by reference in bind, which moves it on after each part it binds.
  int offset = _particleNode->dataOffset;
  // Start and delta of one colour part: two streams of four floats, or two constants.
  const auto bind = [&](int startIndex, int deltaIndex, const nme::geom::Vector3DPtr& start,
                        const nme::geom::Vector3DPtr& delta) {
    if (perParticle) {
      auto& data = rt::deref(animationSubGeometry);
      data.activateVertexBuffer(index(startIndex), offset, stage3DProxy, nme::display3D::Context3DVertexBufferFormat::FLOAT_4);
      data.activateVertexBuffer(index(deltaIndex), offset + 4, stage3DProxy,
                                nme::display3D::Context3DVertexBufferFormat::FLOAT_4);
      // Skips the start and delta just bound, four floats each. With a dataOffset of 4 and both
      // parts in use, the multiplier sits at 4 and 8 and the offset at 12 and 16.
      offset += 8;
    } else {
      upload(animationRegisterCache, index(startIndex), start);
      upload(animationRegisterCache, index(deltaIndex), delta);
    }
  };
  // The cycle is a constant in either mode, so it takes no room in the stream and leaves offset
  // unchanged.
  if (_usesCycle) upload(animationRegisterCache, index(ParticleColorNode::CYCLE_INDEX), _cycleData);
  // The multiplier must be bound before the offset, since the stream position of the second part
  // depends on whether the first was present.
  if (_usesMultiplier)
    bind(ParticleColorNode::START_MULTIPLIER_INDEX, ParticleColorNode::DELTA_MULTIPLIER_INDEX, _startMultiplierData,
         _deltaMultiplierData);
  if (_usesOffset)
    bind(ParticleColorNode::START_OFFSET_INDEX, ParticleColorNode::DELTA_OFFSET_INDEX, _startOffsetData, _deltaOffsetData);
}

QN_REGISTER_CLASS(ParticleColorState, "q3d.animators.states.ParticleColorState", ParticleStateBase) {
  c.ctor<std::shared_ptr<ParticleAnimator>, nodes::ParticleColorNodePtr>(nullptr, nullptr);
  c.prop("startColor", &ParticleColorState::get_startColor, &ParticleColorState::set_startColor);
  c.prop("endColor", &ParticleColorState::get_endColor, &ParticleColorState::set_endColor);
  c.prop("cycleDuration", &ParticleColorState::get_cycleDuration, &ParticleColorState::set_cycleDuration);
  c.prop("cyclePhase", &ParticleColorState::get_cyclePhase, &ParticleColorState::set_cyclePhase);
  // Needed after writing one of the fields below by name or editing a colour in place, as neither
  // goes through the setters that rebuild the constants.
  c.method("updateColorData", &ParticleColorState::updateColorData);
  c.field("_particleColorNode", &ParticleColorState::_particleColorNode, rt::notNull);
  c.field("_usesMultiplier", &ParticleColorState::_usesMultiplier);
  c.field("_usesOffset", &ParticleColorState::_usesOffset);
  c.field("_usesCycle", &ParticleColorState::_usesCycle);
  c.field("_usesPhase", &ParticleColorState::_usesPhase);
  c.field("_startColor", &ParticleColorState::_startColor);
  c.field("_endColor", &ParticleColorState::_endColor);
  c.field("_cycleDuration", &ParticleColorState::_cycleDuration);
  c.field("_cyclePhase", &ParticleColorState::_cyclePhase);
  // These vectors are results: the next updateColorData replaces the ones it builds, so values
  // written here last until then.
  c.field("_cycleData", &ParticleColorState::_cycleData);
  c.field("_startMultiplierData", &ParticleColorState::_startMultiplierData);
  c.field("_deltaMultiplierData", &ParticleColorState::_deltaMultiplierData);
  c.field("_startOffsetData", &ParticleColorState::_startOffsetData);
  c.field("_deltaOffsetData", &ParticleColorState::_deltaOffsetData);
}

}  // namespace q3d::animators::states
