/*
 * Builds the vertex code and per-particle data that tint particles. colorVectors turns a start and
 * an end colour into a base and a delta, and the emitted code computes base + delta * factor,
 * where factor is the particle's life or, with a cycle, a sine of its time. The results are
 * multiplied into colorMulTarget and added to colorAddTarget, so tints already there are kept.
 * generatePropertyOfOneParticle packs the same vectors into _oneData in the order in which the
 * code takes its registers.
 */
#include "q3d/animators/nodes/ParticleColorNode.h"

#include <algorithm>

#include "q3d/animators/ParticleAnimationSet.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/states/ParticleColorState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

using data::ParticlePropertiesMode;

// Each part in use needs a start and a delta of four numbers, so one part takes 8 slots and both
// take 16; with neither in use the length is still 8. Null colours are replaced by new default
// transforms, while given ones are shared with the caller.
ParticleColorNode::ParticleColorNode(int mode, bool usesMultiplier, bool usesOffset, bool usesCycle, bool usesPhase,
                                     const nme::geom::ColorTransformPtr& startColor,
                                     const nme::geom::ColorTransformPtr& endColor, double cycleDuration,
                                     double cyclePhase)
    : ParticleNodeBase("ParticleColor", withoutDynamicMode(mode, "ParticleColorNode"),
                       usesMultiplier && usesOffset ? 16 : 8, ParticleAnimationSet::COLOR_PRIORITY),
      _usesMultiplier(usesMultiplier),
      _usesOffset(usesOffset),
      _usesCycle(usesCycle),
      _usesPhase(usesPhase),
      _startColor(startColor ? startColor : std::make_shared<nme::geom::ColorTransform>()),
      _endColor(endColor ? endColor : std::make_shared<nme::geom::ColorTransform>()),
      _cycleDuration(cycleDuration),
      _cyclePhase(cyclePhase) {
  _stateClass = &states::ParticleColorState::staticClass();
}

ParticleColorNode::ColorVectors ParticleColorNode::colorVectors(const nme::geom::ColorTransform& s,
                                                                const nme::geom::ColorTransform& e, bool usesCycle,
                                                                bool shared) {
  const Vector sm{s.redMultiplier, s.greenMultiplier, s.blueMultiplier, s.alphaMultiplier};
  const Vector em{e.redMultiplier, e.greenMultiplier, e.blueMultiplier, e.alphaMultiplier};
  const Vector so{s.redOffset, s.greenOffset, s.blueOffset, s.alphaOffset};
  const Vector eo{e.redOffset, e.greenOffset, e.blueOffset, e.alphaOffset};
  ColorVectors v;
  for (std::size_t i = 0; i < 4; ++i) {
    // Here the factor is the life. A multiplier from 1 to 0 gives start 1 and delta -1, so a life
    // of 0.25 shows 0.75. Offsets are scaled down by 255: a run from 0 to 51 becomes start 0 and
    // delta 0.2.
    if (!usesCycle) {
      v.startMultiplier[i] = sm[i];
      v.deltaMultiplier[i] = em[i] - sm[i];
      v.startOffset[i] = so[i] / 255;
      v.deltaOffset[i] = (eo[i] - so[i]) / 255;
    } else {
      // A sine swings around the middle, so start holds the midpoint and delta half the distance.
      // From 1 to 0 that is 0.5 and, when shared, -0.5: a sine of 1 gives 0 and a sine of -1 gives
      // 1. For offsets, 510 does the halving and the division by 255 in one step.
      const double sign = shared ? 1 : -1;
      v.startMultiplier[i] = (sm[i] + em[i]) * 0.5;
      v.deltaMultiplier[i] = sign * (em[i] - sm[i]) * 0.5;
      v.startOffset[i] = (so[i] + eo[i]) / 510;
      v.deltaOffset[i] = sign * (eo[i] - so[i]) / 510;
    }
  }
  return v;
}

std::string ParticleColorNode::getAGALVertexCode(Pass*, Cache& cache) {
  // This test comes before any register is taken, so a pass that does not animate fragments spends
  // none on this node and records no indices for it.
  if (!cache.needFragmentAnimation) return std::string();
  const auto temp = cache.getFreeVertexVectorTemp();
  Register factor = cache.vertexLife;
  std::string code;
  if (_usesCycle) {
    // The cycle register is a constant even in LOCAL_STATIC mode: particles share its values and
    // differ in their vertexTime. The factor becomes sin(time * x + y), so it runs from -1 to 1,
    // and y counts only when a phase is used.
    const auto cycle = takeRegister(cache, true, CYCLE_INDEX);
    // The sine must survive the writes to `temp` below.
    cache.addVertexTempUsages(temp, 1);
    factor = cache.getFreeVertexSingleTemp();
    cache.removeVertexTempUsage(temp);
    code += "mul " + factor + "," + cache.vertexTime + "," + cycle + ".x\n";
    if (_usesPhase) code += "add " + factor + "," + factor + "," + cycle + ".y\n";
    code += "sin " + factor + "," + factor + "\n";
  }
  if (_usesMultiplier) {
    // GLOBAL reads start and delta from constants, LOCAL_STATIC from attributes. The offset part
    // below puts the mode test the other way round, with the same outcome for these two modes.
    const bool global = _mode == ParticlePropertiesMode::GLOBAL;
    const auto start = takeRegister(cache, global, START_MULTIPLIER_INDEX);
    const auto delta = takeRegister(cache, global, DELTA_MULTIPLIER_INDEX);
    code += "mul " + temp + "," + delta + "," + factor + "\n";
    code += "add " + temp + "," + temp + "," + start + "\n";
    code += "mul " + cache.colorMulTarget + "," + temp + "," + cache.colorMulTarget + "\n";
  }
  if (_usesOffset) {
    const bool constant = _mode != ParticlePropertiesMode::LOCAL_STATIC;
    const auto start = takeRegister(cache, constant, START_OFFSET_INDEX);
    const auto delta = takeRegister(cache, constant, DELTA_OFFSET_INDEX);
    code += "mul " + temp + "," + delta + "," + factor + "\n";
    code += "add " + temp + "," + temp + "," + start + "\n";
    code += "add " + cache.colorAddTarget + "," + temp + "," + cache.colorAddTarget + "\n";
  }
  return code;
}

void ParticleColorNode::generatePropertyOfOneParticle(const data::ParticleProperties& param) {
  const auto start = nodeValue<nme::geom::ColorTransform>(param, COLOR_START_COLORTRANSFORM);
  const auto end = nodeValue<nme::geom::ColorTransform>(param, COLOR_END_COLORTRANSFORM);
  const ColorVectors v = colorVectors(*start, *end, _usesCycle, false);
  // The position moves on with each put, so the vectors lie without gaps. With both parts in use
  // the offsets begin at slot 8; with offsets alone they begin at slot 0.
  auto at = _oneData.begin();
  const auto put = [&](const Vector& values) { at = std::copy(values.begin(), values.end(), at); };
  if (_usesMultiplier) {
    put(v.startMultiplier);
    put(v.deltaMultiplier);
  }
  if (_usesOffset) {
    put(v.startOffset);
    put(v.deltaOffset);
  }
}

void ParticleColorNode::processAnimationSetting(ParticleAnimationSet& particleAnimationSet) {
  // Flags are raised only for the parts in use and never lowered, so one colour node cannot cancel
  // what another has announced.
  if (_usesMultiplier) particleAnimationSet.hasColorMulNode = true;
  if (_usesOffset) particleAnimationSet.hasColorAddNode = true;
}

std::shared_ptr<states::ParticleColorState> ParticleColorNode::getAnimationState(const IAnimatorPtr& animator) {
  return stateIn<states::ParticleColorState>(animator);
}

QN_REGISTER_CLASS(ParticleColorNode, "q3d.animators.nodes.ParticleColorNode", ParticleNodeBase) {
  c.ctor<int, bool, bool, bool, bool, nme::geom::ColorTransformPtr, nme::geom::ColorTransformPtr, double, double>(
      ParticleColorNode::DEFAULT_USES_MULTIPLIER, ParticleColorNode::DEFAULT_USES_OFFSET, rt::declared, rt::declared,
      rt::declared, rt::declared, ParticleColorNode::DEFAULT_CYCLE_DURATION, rt::declared);
  c.field("_usesMultiplier", &ParticleColorNode::_usesMultiplier);
  c.field("_usesOffset", &ParticleColorNode::_usesOffset);
  c.field("_usesCycle", &ParticleColorNode::_usesCycle);
  c.field("_usesPhase", &ParticleColorNode::_usesPhase);
  c.field("_startColor", &ParticleColorNode::_startColor);
  c.field("_endColor", &ParticleColorNode::_endColor);
  c.field("_cycleDuration", &ParticleColorNode::_cycleDuration);
  c.field("_cyclePhase", &ParticleColorNode::_cyclePhase);
  c.method("getAnimationState", &ParticleColorNode::getAnimationState);
  c.staticField("START_MULTIPLIER_INDEX", &ParticleColorNode::START_MULTIPLIER_INDEX);
  c.staticField("DELTA_MULTIPLIER_INDEX", &ParticleColorNode::DELTA_MULTIPLIER_INDEX);
  c.staticField("START_OFFSET_INDEX", &ParticleColorNode::START_OFFSET_INDEX);
  c.staticField("DELTA_OFFSET_INDEX", &ParticleColorNode::DELTA_OFFSET_INDEX);
  c.staticField("CYCLE_INDEX", &ParticleColorNode::CYCLE_INDEX);
  c.staticField("COLOR_START_COLORTRANSFORM", &ParticleColorNode::COLOR_START_COLORTRANSFORM);
  c.staticField("COLOR_END_COLORTRANSFORM", &ParticleColorNode::COLOR_END_COLORTRANSFORM);
}

}  // namespace q3d::animators::nodes
