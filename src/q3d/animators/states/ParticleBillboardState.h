#pragma once

#include "nme/geom/Matrix3D.h"
#include "q3d/animators/nodes/ParticleBillboardNode.h"
#include "q3d/animators/states/ParticleStateBase.h"

namespace q3d::animators::states {

// Per draw, the rotation that turns the drawn object's particles to the
// camera (about the axis, when there is one), uploaded as four constants.
class ParticleBillboardState : public ParticleStateBase {
  QN_OBJECT(ParticleBillboardState)
 public:
  ParticleBillboardState(const std::shared_ptr<ParticleAnimator>& animator,
                         const nodes::ParticleBillboardNodePtr& particleBillboardNode);

  // The state keeps a normalised copy; null turns freely.
  const nme::geom::Vector3DPtr& get_billboardAxis() const { return _billboardAxis; }
  nme::geom::Vector3DPtr set_billboardAxis(const nme::geom::Vector3DPtr& value);

  void setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                      const Camera3DPtr& camera) override;

  nme::geom::Matrix3DPtr _matrix = std::make_shared<nme::geom::Matrix3D>();
  nme::geom::Vector3DPtr _billboardAxis;
};

}  // namespace q3d::animators::states
