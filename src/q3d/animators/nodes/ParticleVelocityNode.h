#pragma once

#include "nme/geom/Vector3D.h"
#include "q3d/animators/nodes/ParticleNodeBase.h"

namespace q3d::animators::states {
class ParticleVelocityState;
}

namespace q3d::animators::nodes {

// Moves each particle in a straight line: velocity × local time is added
// to its position offset. The velocity is shared (GLOBAL), per particle
// from the initialisation function (LOCAL_STATIC) or per particle and
// replaceable while running (LOCAL_DYNAMIC).
class ParticleVelocityNode : public ParticleNodeBase {
  QN_OBJECT(ParticleVelocityNode)
 public:
  inline static int VELOCITY_INDEX = 0;
  inline static std::string VELOCITY_VECTOR3D = "VelocityVector3D";

  explicit ParticleVelocityNode(int mode, const nme::geom::Vector3DPtr& velocity = nullptr);

  std::string getAGALVertexCode(Pass* pass, Cache& cache) override;
  void generatePropertyOfOneParticle(const data::ParticleProperties& param) override;
  std::shared_ptr<states::ParticleVelocityState> getAnimationState(const IAnimatorPtr& animator);

  nme::geom::Vector3DPtr _velocity;
};

using ParticleVelocityNodePtr = std::shared_ptr<ParticleVelocityNode>;

}  // namespace q3d::animators::nodes
