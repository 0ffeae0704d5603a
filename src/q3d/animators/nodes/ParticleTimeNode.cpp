/*
 * Writes the local time and life fraction that position, velocity and scale code can build on, so
 * its priority of 0 puts it ahead of them. The program subtracts the start time, hides particles
 * not yet started, then loops or ends them if durations are used, and last derives the life
 * fraction. Hiding works by multiplying the scale-and-rotate target by a flag of 0 or 1.
 */
#include "q3d/animators/nodes/ParticleTimeNode.h"

#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/states/ParticleTimeState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

ParticleTimeNode::ParticleTimeNode(bool usesDuration, bool usesLooping, bool usesDelay)
    : ParticleNodeBase("ParticleTime", data::ParticlePropertiesMode::LOCAL_STATIC, 4, 0),
      _usesDuration(usesDuration),
      _usesLooping(usesLooping),
      _usesDelay(usesDelay) {
  _stateClass = &states::ParticleTimeState::staticClass();
}

std::string ParticleTimeNode::getAGALVertexCode(Pass*, Cache& cache) {
  const auto stream = takeRegister(cache, false, TIME_STREAM_INDEX);
  const auto time = takeRegister(cache, true, TIME_CONSTANT_INDEX);
  const auto& target = cache.scaleAndRotateTarget;
  // Each test collapses the particle by scaling its offset from the centre.
  const auto collapse = [&](const Register& flag) {
    return "mul " + target + ".xyzz," + target + ".xyzz," + flag + "\n";
  };
  std::string code = "sub " + cache.vertexTime + "," + time + "," + stream + ".x\n";
  const auto started = cache.getFreeVertexSingleTemp();
  // This test must precede the looping code: the fractional part of a negative time is positive,
  // so after wrapping an unstarted particle would look started.
  code += "sge " + started + "," + cache.vertexTime + "," + cache.vertexZeroConst + "\n";
  code += collapse(started);
  if (_usesDuration) {
    const auto temp = cache.getFreeVertexSingleTemp();
    if (_usesLooping) {
      if (_usesDelay) {
        // Wraps time over duration plus delay. With duration 2 and delay 1, time 7 becomes frc(7 /
        // 3) × 3 = 1, which is below 2 and stays visible; time 8 becomes 2 and is collapsed for
        // the delay.
        code += "div " + temp + "," + cache.vertexTime + "," + stream + ".z\n";
        code += "frc " + temp + "," + temp + "\n";
        code += "mul " + cache.vertexTime + "," + temp + "," + stream + ".z\n";
        code += "slt " + temp + "," + cache.vertexTime + "," + stream + ".y\n";
        code += collapse(temp);
      } else {
        // Without a delay the cycle is the duration itself, so the stored reciprocal replaces the
        // division. With duration 2, time 5 becomes frc(2.5) × 2 = 1.
        code += "mul " + temp + "," + cache.vertexTime + "," + stream + ".w\n";
        code += "frc " + temp + "," + temp + "\n";
        code += "mul " + cache.vertexTime + "," + temp + "," + stream + ".y\n";
      }
    } else {
      // The particle is still shown when its time equals the duration, and collapses after that.
      code += "sge " + temp + "," + stream + ".y," + cache.vertexTime + "\n";
      code += collapse(temp);
    }
  }
  // Taken from the wrapped time, so the fraction restarts with each loop. If durations are not
  // used, nothing here stops it from passing 1.
  code += "mul " + cache.vertexLife + "," + cache.vertexTime + "," + stream + ".w\n";
  return code;
}

void ParticleTimeNode::generatePropertyOfOneParticle(const data::ParticleProperties& param) {
  // All four floats are filled whatever the flags say, in the order the program reads them as x,
  // y, z and w.
  _oneData[0] = param.startTime;
  _oneData[1] = param.duration;
  _oneData[2] = param.delay + param.duration;
  _oneData[3] = param.duration == 0 ? 0 : 1 / param.duration;
}

std::shared_ptr<states::ParticleTimeState> ParticleTimeNode::getAnimationState(const IAnimatorPtr& animator) {
  return stateIn<states::ParticleTimeState>(animator);
}

QN_REGISTER_CLASS(ParticleTimeNode, "q3d.animators.nodes.ParticleTimeNode", ParticleNodeBase) {
  c.ctor<bool, bool, bool>(rt::declared, rt::declared, rt::declared);
  c.field("_usesDuration", &ParticleTimeNode::_usesDuration);
  c.field("_usesLooping", &ParticleTimeNode::_usesLooping);
  c.field("_usesDelay", &ParticleTimeNode::_usesDelay);
  c.method("getAnimationState", &ParticleTimeNode::getAnimationState);
  c.staticField("TIME_STREAM_INDEX", &ParticleTimeNode::TIME_STREAM_INDEX);
  c.staticField("TIME_CONSTANT_INDEX", &ParticleTimeNode::TIME_CONSTANT_INDEX);
}

}  // namespace q3d::animators::nodes
