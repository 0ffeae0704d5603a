#pragma once

#include <unordered_map>

#include "q3d/animators/nodes/ParticleFollowNode.h"
#include "q3d/animators/states/ParticleStateBase.h"
#include "q3d/core/base/Object3D.h"

namespace q3d::animators::states {

// Samples the followed object at each draw and writes the sample into the
// particles whose cycle began since the previous draw of the same
// sub-mesh; with smoothing, a particle born between two draws gets the
// value interpolated between that sub-mesh's previous sample and this one.
class ParticleFollowState : public ParticleStateBase {
  QN_OBJECT(ParticleFollowState)
 public:
  ParticleFollowState(const std::shared_ptr<ParticleAnimator>& animator,
                      const nodes::ParticleFollowNodePtr& particleFollowNode);

  const core::base::Object3DPtr& get_followTarget() const { return _followTarget; }
  core::base::Object3DPtr set_followTarget(const core::base::Object3DPtr& value) { return _followTarget = value; }
  bool get_smooth() const { return _smooth; }
  bool set_smooth(bool value) { return _smooth = value; }

  void setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                      const Camera3DPtr& camera) override;

  // The writers of the particles born in the last deltaTime seconds.
  void processPositionAndRotation(double currentTime, double deltaTime, const SubGeometryPtr& animationSubGeometry);
  void processPosition(double currentTime, double deltaTime, const SubGeometryPtr& animationSubGeometry);
  void precessRotation(double currentTime, double deltaTime, const SubGeometryPtr& animationSubGeometry);

  nodes::ParticleFollowNodePtr _particleFollowNode;
  core::base::Object3DPtr _followTarget;
  nme::geom::Vector3DPtr _targetPos = std::make_shared<nme::geom::Vector3D>();
  nme::geom::Vector3DPtr _targetEuler = std::make_shared<nme::geom::Vector3D>();
  // The previous samples of the sub-mesh being drawn.
  nme::geom::Vector3DPtr _prePos;
  nme::geom::Vector3DPtr _preEuler;
  bool _smooth;
  nme::geom::Vector3DPtr temp = std::make_shared<nme::geom::Vector3D>();

 private:
  struct Sample {
    nme::geom::Vector3DPtr pos, euler;
  };
  void write(double currentTime, double deltaTime, data::AnimationSubGeometry& target, bool position, bool rotation);

  // The last samples drawn with each vertex data. An entry outlives its
  // data harmlessly: fresh data starts from minus infinity, which takes
  // the current sample whatever the previous one was.
  std::unordered_map<const data::AnimationSubGeometry*, Sample> _previous;
};

}  // namespace q3d::animators::states
