/*
 * Emits one vertex instruction that adds a three-float offset to the running position target, so
 * its effect combines with that of other nodes that add to it. The register choice follows the
 * mode, while the instruction text stays the same. For per-particle values, the record's vector is
 * copied into oneData one particle at a time.
 */
#include "q3d/animators/nodes/ParticlePositionNode.h"

#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/states/ParticlePositionState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

// A null position becomes a new zero vector, which adds nothing.
ParticlePositionNode::ParticlePositionNode(int mode, const nme::geom::Vector3DPtr& position)
    : ParticleNodeBase("ParticlePosition", mode, 3),
      _position(position ? position : std::make_shared<nme::geom::Vector3D>()) {
  _stateClass = &states::ParticlePositionState::staticClass();
}

std::string ParticlePositionNode::getAGALVertexCode(Pass*, Cache& cache) {
  // GLOBAL takes a vertex constant shared by the particles; the other modes take a vertex
  // attribute.
  const auto position = takeRegister(cache, _mode == data::ParticlePropertiesMode::GLOBAL, POSITION_INDEX);
  return "add " + cache.positionTarget + ".xyz," + position + ".xyz," + cache.positionTarget + ".xyz\n";
}

void ParticlePositionNode::generatePropertyOfOneParticle(const data::ParticleProperties& param) {
  copyToOneData(0, *nodeValue<nme::geom::Vector3D>(param, POSITION_VECTOR3D));
}

std::shared_ptr<states::ParticlePositionState> ParticlePositionNode::getAnimationState(const IAnimatorPtr& animator) {
  return stateIn<states::ParticlePositionState>(animator);
}

QN_REGISTER_CLASS(ParticlePositionNode, "q3d.animators.nodes.ParticlePositionNode", ParticleNodeBase) {
  c.ctor<int, nme::geom::Vector3DPtr>(rt::declared);
  c.field("_position", &ParticlePositionNode::_position);
  c.method("getAnimationState", &ParticlePositionNode::getAnimationState);
  c.staticField("POSITION_INDEX", &ParticlePositionNode::POSITION_INDEX);
  c.staticField("POSITION_VECTOR3D", &ParticlePositionNode::POSITION_VECTOR3D);
}

}  // namespace q3d::animators::nodes
