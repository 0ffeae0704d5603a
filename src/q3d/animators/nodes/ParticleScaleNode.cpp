/*
 * Builds the program text that multiplies the scale-and-rotate target by one factor, computed as
 * base + range × driver. The driver is the life fraction, or a sine of the local time when a cycle
 * is used. scaleData puts both cases into the same x and y layout, so the last instructions are
 * common to them. The time node must have written the local time and life fraction first.
 */
#include "q3d/animators/nodes/ParticleScaleNode.h"

#include <algorithm>
#include <cmath>

#include "nme/errors/Error.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/states/ParticleScaleState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

// The block holds two floats, plus one for a cycle and one for a phase, so a cycle with a phase
// takes 4. Priority 3 places this node after the time node at 0 and after nodes with the default
// of 1.
ParticleScaleNode::ParticleScaleNode(int mode, bool usesCycle, bool usesPhase, double minScale, double maxScale,
                                     double cycleDuration, double cyclePhase)
    : ParticleNodeBase("ParticleScale", withoutDynamicMode(mode, "ParticleScaleNode"),
                       2 + (usesCycle ? 1 : 0) + (usesPhase ? 1 : 0), 3),
      _usesCycle(usesCycle),
      _usesPhase(usesPhase),
      _minScale(minScale),
      _maxScale(maxScale),
      _cycleDuration(cycleDuration),
      _cyclePhase(cyclePhase) {
  _stateClass = &states::ParticleScaleState::staticClass();
}

std::array<double, 4> ParticleScaleNode::scaleData(bool usesCycle, double minScale, double maxScale,
                                                   double cycleDuration, double cyclePhase) {
  // Scales 1 to 3 give (1, 2, 0, 0), so at life 0.5 the factor is 1 + 2 × 0.5 = 2. The duration is
  // not checked here, as it goes unused.
  if (!usesCycle) return {minScale, maxScale - minScale, 0, 0};
  if (cycleDuration <= 0)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>("the cycle duration must be greater than zero"));
  // The base is the midpoint and the range half the distance, because a sine runs from -1 to 1.
  // Scales 1 and 3, duration 2 and phase 90 give (2, 1, π, π/2), which swings between 1 and 3.
  // Swapping the two scales changes nothing.
  return {(minScale + maxScale) / 2, std::abs(minScale - maxScale) / 2, M_PI * 2 / cycleDuration,
          M_PI * cyclePhase / 180};
}

std::string ParticleScaleNode::getAGALVertexCode(Pass*, Cache& cache) {
  const auto temp = cache.getFreeVertexSingleTemp();
  const auto scale = takeRegister(cache, _mode == data::ParticlePropertiesMode::GLOBAL, SCALE_INDEX);
  std::string code;
  if (_usesCycle) {
    code += "mul " + temp + "," + cache.vertexTime + "," + scale + ".z\n";
    // The phase is added after the multiplication by angular speed, so it is an angle and not a
    // time. Without this flag w is not read.
    if (_usesPhase) code += "add " + temp + "," + temp + "," + scale + ".w\n";
    code += "sin " + temp + "," + temp + "\n";
  }
  code += "mul " + temp + "," + scale + ".y," + (_usesCycle ? temp : cache.vertexLife) + "\n";
  code += "add " + temp + "," + scale + ".x," + temp + "\n";
  // Multiplying keeps a particle that the time node has collapsed to zero at zero.
  code += "mul " + cache.scaleAndRotateTarget + ".xyz," + cache.scaleAndRotateTarget + ".xyz," + temp + "\n";
  return code;
}

void ParticleScaleNode::generatePropertyOfOneParticle(const data::ParticleProperties& param) {
  // The vector carries minimum, maximum, cycle duration and phase in degrees as x, y, z and w.
  const auto v = nodeValue<nme::geom::Vector3D>(param, SCALE_VECTOR3D);
  const auto data = scaleData(_usesCycle, v->x, v->y, v->z, v->w);
  // With a phase but no cycle the block has a third float that nothing reads.
  const std::size_t n = _usesCycle ? _oneData.size() : 2;
  std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n), _oneData.begin());
}

std::shared_ptr<states::ParticleScaleState> ParticleScaleNode::getAnimationState(const IAnimatorPtr& animator) {
  return stateIn<states::ParticleScaleState>(animator);
}

QN_REGISTER_CLASS(ParticleScaleNode, "q3d.animators.nodes.ParticleScaleNode", ParticleNodeBase) {
  c.ctor<int, bool, bool, double, double, double, double>(false, false, ParticleScaleNode::DEFAULT_SCALE,
                                                          ParticleScaleNode::DEFAULT_SCALE,
                                                          ParticleScaleNode::DEFAULT_CYCLE_DURATION, rt::declared);
  c.field("_usesCycle", &ParticleScaleNode::_usesCycle);
  c.field("_usesPhase", &ParticleScaleNode::_usesPhase);
  c.field("_minScale", &ParticleScaleNode::_minScale);
  c.field("_maxScale", &ParticleScaleNode::_maxScale);
  c.field("_cycleDuration", &ParticleScaleNode::_cycleDuration);
  c.field("_cyclePhase", &ParticleScaleNode::_cyclePhase);
  c.method("getAnimationState", &ParticleScaleNode::getAnimationState);
  c.staticField("SCALE_INDEX", &ParticleScaleNode::SCALE_INDEX);
  c.staticField("SCALE_VECTOR3D", &ParticleScaleNode::SCALE_VECTOR3D);
}

}  // namespace q3d::animators::nodes
