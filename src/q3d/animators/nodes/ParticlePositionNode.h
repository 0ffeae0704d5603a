#pragma once

#include "nme/geom/Vector3D.h"
#include "q3d/animators/nodes/ParticleNodeBase.h"

namespace q3d::animators::states {
class ParticlePositionState;
}

namespace q3d::animators::nodes {

// Places each particle: a fixed offset is added to its position offset.
// The offset is shared (GLOBAL), per particle from the initialisation
// function (LOCAL_STATIC) or per particle and replaceable while running
// (LOCAL_DYNAMIC).
class ParticlePositionNode : public ParticleNodeBase {
  QN_OBJECT(ParticlePositionNode)
 public:
  inline static int POSITION_INDEX = 0;
  inline static std::string POSITION_VECTOR3D = "PositionVector3D";

  explicit ParticlePositionNode(int mode, const nme::geom::Vector3DPtr& position = nullptr);

  std::string getAGALVertexCode(Pass* pass, Cache& cache) override;
  void generatePropertyOfOneParticle(const data::ParticleProperties& param) override;
  std::shared_ptr<states::ParticlePositionState> getAnimationState(const IAnimatorPtr& animator);

  nme::geom::Vector3DPtr _position;
};

using ParticlePositionNodePtr = std::shared_ptr<ParticlePositionNode>;

}  // namespace q3d::animators::nodes
