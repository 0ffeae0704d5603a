#pragma once

#include "nme/geom/Vector3D.h"
#include "q3d/animators/nodes/ParticleNodeBase.h"

namespace q3d::animators::states {
class ParticleBillboardState;
}

namespace q3d::animators::nodes {

// Turns every particle's own geometry (and the pass's further per-vertex
// vectors) to face the camera, freely or only about one axis, by a matrix
// that its state uploads per draw. It keeps no per-particle data.
class ParticleBillboardNode : public ParticleNodeBase {
  QN_OBJECT(ParticleBillboardNode)
 public:
  inline static int MATRIX_INDEX = 0;

  // The axis is kept as given, not copied.
  explicit ParticleBillboardNode(const nme::geom::Vector3DPtr& billboardAxis = nullptr);

  std::string getAGALVertexCode(Pass* pass, Cache& cache) override;
  void processAnimationSetting(ParticleAnimationSet& particleAnimationSet) override;
  std::shared_ptr<states::ParticleBillboardState> getAnimationState(const IAnimatorPtr& animator);

  nme::geom::Vector3DPtr _billboardAxis;
};

using ParticleBillboardNodePtr = std::shared_ptr<ParticleBillboardNode>;

}  // namespace q3d::animators::nodes
