/*
 * Emits code that adds velocity × local time to the running position target, and adds the velocity
 * itself to a separate target when the cache asks for it. Both are sums, so several motions can
 * combine. The local time must already have been written by the time node; where that node loops
 * it, the displacement starts again from zero with each cycle.
 */
#include "q3d/animators/nodes/ParticleVelocityNode.h"

#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/states/ParticleVelocityState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

// A null velocity becomes a new zero vector, so the particle is not moved.
ParticleVelocityNode::ParticleVelocityNode(int mode, const nme::geom::Vector3DPtr& velocity)
    : ParticleNodeBase("ParticleVelocity", mode, 3),
      _velocity(velocity ? velocity : std::make_shared<nme::geom::Vector3D>()) {
  _stateClass = &states::ParticleVelocityState::staticClass();
}

std::string ParticleVelocityNode::getAGALVertexCode(Pass*, Cache& cache) {
  const auto velocity = takeRegister(cache, _mode == data::ParticlePropertiesMode::GLOBAL, VELOCITY_INDEX);
  // The product has a component per axis, so it needs a vector temporary. Velocity (2, 0, 0) at
  // local time 3 gives a displacement of (6, 0, 0).
  const auto distance = cache.getFreeVertexVectorTemp();
  std::string code = "mul " + distance + "," + cache.vertexTime + "," + velocity + "\n";
  code += "add " + cache.positionTarget + ".xyz," + distance + "," + cache.positionTarget + ".xyz\n";
  // The velocity target is touched only on request, which saves an instruction otherwise.
  if (cache.needVelocity)
    code += "add " + cache.velocityTarget + ".xyz," + velocity + ".xyz," + cache.velocityTarget + ".xyz\n";
  return code;
}

void ParticleVelocityNode::generatePropertyOfOneParticle(const data::ParticleProperties& param) {
  copyToOneData(0, *nodeValue<nme::geom::Vector3D>(param, VELOCITY_VECTOR3D));
}

std::shared_ptr<states::ParticleVelocityState> ParticleVelocityNode::getAnimationState(const IAnimatorPtr& animator) {
  return stateIn<states::ParticleVelocityState>(animator);
}

QN_REGISTER_CLASS(ParticleVelocityNode, "q3d.animators.nodes.ParticleVelocityNode", ParticleNodeBase) {
  c.ctor<int, nme::geom::Vector3DPtr>(rt::declared);
  c.field("_velocity", &ParticleVelocityNode::_velocity);
  c.method("getAnimationState", &ParticleVelocityNode::getAnimationState);
  c.staticField("VELOCITY_INDEX", &ParticleVelocityNode::VELOCITY_INDEX);
  c.staticField("VELOCITY_VECTOR3D", &ParticleVelocityNode::VELOCITY_VECTOR3D);
}

}  // namespace q3d::animators::nodes
