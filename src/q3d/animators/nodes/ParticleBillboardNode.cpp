/*
 * Emits code that multiplies the vertex, and each of the pass's further vectors in
 * rotationRegisters, by one shared 3x3 matrix. Only the index of the matrix's first constant is
 * recorded, under MATRIX_INDEX, so the rows have to stay in one block behind it.
 * processAnimationSetting marks the animation set as having a billboard.
 */
#include "q3d/animators/nodes/ParticleBillboardNode.h"

#include "q3d/animators/ParticleAnimationSet.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/states/ParticleBillboardState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

ParticleBillboardNode::ParticleBillboardNode(const nme::geom::Vector3DPtr& billboardAxis)
    : ParticleNodeBase("ParticleBillboard", data::ParticlePropertiesMode::GLOBAL, 0, 4), _billboardAxis(billboardAxis) {
  _stateClass = &states::ParticleBillboardState::staticClass();
}

std::string ParticleBillboardNode::getAGALVertexCode(Pass*, Cache& cache) {
  const auto matrix = takeRegister(cache, true, MATRIX_INDEX);
  // The matrix's other rows follow in the next three constants.
  for (int i = 0; i < 3; ++i) cache.getFreeVertexConstant();
  const auto temp = cache.getFreeVertexVectorTemp();
  // m33 names the first row's register and takes the next two by number, which is why the
  // constants must be consecutive. One temporary is enough for all vectors, because each product
  // is moved back before the next is formed.
  std::string code = "m33 " + temp + ".xyz," + cache.scaleAndRotateTarget + "," + matrix + "\n";
  code += "mov " + cache.scaleAndRotateTarget + ".xyz," + temp + ".xyz\n";
  const std::size_t n = cache.rotationRegisters.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& r = cache.rotationRegisters[i];
    code += "m33 " + temp + ".xyz," + r + "," + matrix + "\n";
    code += "mov " + r + ".xyz," + temp + "\n";
  }
  return code;
}

void ParticleBillboardNode::processAnimationSetting(ParticleAnimationSet& particleAnimationSet) {
  // The flag is only ever raised here, so the order in which nodes are processed does not matter
  // to it.
  particleAnimationSet.hasBillboard = true;
}

std::shared_ptr<states::ParticleBillboardState> ParticleBillboardNode::getAnimationState(const IAnimatorPtr& animator) {
  return stateIn<states::ParticleBillboardState>(animator);
}

QN_REGISTER_CLASS(ParticleBillboardNode, "q3d.animators.nodes.ParticleBillboardNode", ParticleNodeBase) {
  c.ctor<nme::geom::Vector3DPtr>(rt::declared);
  c.field("_billboardAxis", &ParticleBillboardNode::_billboardAxis);
  c.method("getAnimationState", &ParticleBillboardNode::getAnimationState);
  c.staticField("MATRIX_INDEX", &ParticleBillboardNode::MATRIX_INDEX);
}

}  // namespace q3d::animators::nodes
