#pragma once

#include <vector>

#include "q3d/animators/nodes/ParticlePositionNode.h"
#include "q3d/animators/states/ParticleStateBase.h"

namespace q3d::animators::states {

// Uploads the shared position, or binds the per-particle positions; in
// LOCAL_DYNAMIC mode it holds them and writes each vertex data once after
// every change.
class ParticlePositionState : public ParticleStateBase {
  QN_OBJECT(ParticlePositionState)
 public:
  ParticlePositionState(const std::shared_ptr<ParticleAnimator>& animator,
                        const nodes::ParticlePositionNodePtr& particlePositionNode);

  const nme::geom::Vector3DPtr& get_position() const { return _position; }
  nme::geom::Vector3DPtr set_position(const nme::geom::Vector3DPtr& value) { return _position = value; }
  const std::vector<nme::geom::Vector3DPtr>& getPositions() const { return _dynamicProperties; }
  void setPositions(const std::vector<nme::geom::Vector3DPtr>& value) { replaceDynamicProperties(value); }

  void setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                      const Camera3DPtr& camera) override;

  nodes::ParticlePositionNodePtr _particlePositionNode;
  // At first the node's own vector (shared, not copied).
  nme::geom::Vector3DPtr _position;
};

}  // namespace q3d::animators::states
