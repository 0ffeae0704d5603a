#pragma once

#include "q3d/animators/nodes/ParticleTimeNode.h"
#include "q3d/animators/states/ParticleStateBase.h"

namespace q3d::animators::states {

// Binds the particles' timing stream and uploads the state's time, in
// seconds, into all four components of the time constant.
class ParticleTimeState : public ParticleStateBase {
  QN_OBJECT(ParticleTimeState)
 public:
  ParticleTimeState(const std::shared_ptr<ParticleAnimator>& animator, const nodes::ParticleTimeNodePtr& particleTimeNode);

  void setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                      const Camera3DPtr& camera) override;

  nodes::ParticleTimeNodePtr _particleTimeNode;
};

}  // namespace q3d::animators::states
