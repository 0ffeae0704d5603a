#pragma once

#include "q3d/animators/nodes/ParticleBezierCurveNode.h"
#include "q3d/animators/states/ParticleStateBase.h"

namespace q3d::animators::states {

// Binds the per-particle control and end points, or uploads the shared
// ones; changing the points of a GLOBAL curve shows at the next draw.
class ParticleBezierCurveState : public ParticleStateBase {
  QN_OBJECT(ParticleBezierCurveState)
 public:
  ParticleBezierCurveState(const std::shared_ptr<ParticleAnimator>& animator,
                           const nodes::ParticleBezierCurveNodePtr& particleBezierCurveNode);

  const nme::geom::Vector3DPtr& get_controlPoint() const { return _controlPoint; }
  nme::geom::Vector3DPtr set_controlPoint(const nme::geom::Vector3DPtr& value) { return _controlPoint = value; }
  const nme::geom::Vector3DPtr& get_endPoint() const { return _endPoint; }
  nme::geom::Vector3DPtr set_endPoint(const nme::geom::Vector3DPtr& value) { return _endPoint = value; }

  void setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                      const Camera3DPtr& camera) override;

  nodes::ParticleBezierCurveNodePtr _particleBezierCurveNode;
  // At first the node's own points (shared, not copied).
  nme::geom::Vector3DPtr _controlPoint;
  nme::geom::Vector3DPtr _endPoint;
};

}  // namespace q3d::animators::states
