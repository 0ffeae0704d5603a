#pragma once

#include <vector>

#include "q3d/animators/nodes/ParticleVelocityNode.h"
#include "q3d/animators/states/ParticleStateBase.h"

namespace q3d::animators::states {

// Uploads the shared velocity, or binds the per-particle velocities; in
// LOCAL_DYNAMIC mode it holds them and writes each vertex data once after
// every change.
class ParticleVelocityState : public ParticleStateBase {
  QN_OBJECT(ParticleVelocityState)
 public:
  ParticleVelocityState(const std::shared_ptr<ParticleAnimator>& animator,
                        const nodes::ParticleVelocityNodePtr& particleVelocityNode);

  const nme::geom::Vector3DPtr& get_velocity() const { return _velocity; }
  nme::geom::Vector3DPtr set_velocity(const nme::geom::Vector3DPtr& value) { return _velocity = value; }
  const std::vector<nme::geom::Vector3DPtr>& getVelocities() const { return _dynamicProperties; }
  void setVelocities(const std::vector<nme::geom::Vector3DPtr>& value) { replaceDynamicProperties(value); }

  void setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                      const Camera3DPtr& camera) override;

  nodes::ParticleVelocityNodePtr _particleVelocityNode;
  // At first the node's own vector (shared, not copied).
  nme::geom::Vector3DPtr _velocity;
};

}  // namespace q3d::animators::states
