#pragma once

#include "nme/geom/Vector3D.h"
#include "q3d/animators/nodes/ParticleNodeBase.h"

namespace q3d::animators::states {
class ParticleBezierCurveState;
}

namespace q3d::animators::nodes {

// Moves every particle over its life along a quadratic Bezier curve from
// its own position, bent towards a control point to an end point (both
// relative to the start): shared by all particles (GLOBAL) or chosen per
// particle (LOCAL_STATIC). The per-particle values cannot change while
// running, so LOCAL_DYNAMIC is refused.
class ParticleBezierCurveNode : public ParticleNodeBase {
  QN_OBJECT(ParticleBezierCurveNode)
 public:
  inline static int BEZIER_CONTROL_INDEX = 0;
  inline static int BEZIER_END_INDEX = 1;
  inline static std::string BEZIER_CONTROL_VECTOR3D = "BezierControlVector3D";
  inline static std::string BEZIER_END_VECTOR3D = "BezierEndVector3D";

  ParticleBezierCurveNode(int mode, const nme::geom::Vector3DPtr& controlPoint = nullptr,
                          const nme::geom::Vector3DPtr& endPoint = nullptr);

  std::string getAGALVertexCode(Pass* pass, Cache& cache) override;
  void generatePropertyOfOneParticle(const data::ParticleProperties& param) override;
  std::shared_ptr<states::ParticleBezierCurveState> getAnimationState(const IAnimatorPtr& animator);

  nme::geom::Vector3DPtr _controlPoint;
  nme::geom::Vector3DPtr _endPoint;
};

using ParticleBezierCurveNodePtr = std::shared_ptr<ParticleBezierCurveNode>;

}  // namespace q3d::animators::nodes
