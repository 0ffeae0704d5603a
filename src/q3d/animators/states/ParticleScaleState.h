#pragma once

#include "q3d/animators/nodes/ParticleScaleNode.h"
#include "q3d/animators/states/ParticleStateBase.h"

namespace q3d::animators::states {

// Keeps one animator's scales and cycle as properties (copies of the
// node's), rebuilds the GLOBAL constant when one is set, and per draw
// uploads it or binds the per-particle stream.
class ParticleScaleState : public ParticleStateBase {
  QN_OBJECT(ParticleScaleState)
 public:
  // Fails like updateScaleData.
  ParticleScaleState(const std::shared_ptr<ParticleAnimator>& animator,
                     const nodes::ParticleScaleNodePtr& particleScaleNode);

  double get_minScale() const { return _minScale; }
  double set_minScale(double value) { return store(_minScale, value); }
  double get_maxScale() const { return _maxScale; }
  double set_maxScale(double value) { return store(_maxScale, value); }
  double get_cycleDuration() const { return _cycleDuration; }
  double set_cycleDuration(double value) { return store(_cycleDuration, value); }
  double get_cyclePhase() const { return _cyclePhase; }
  double set_cyclePhase(double value) { return store(_cyclePhase, value); }

  // The constant of a GLOBAL node; with a cycle, a duration of 0 or less
  // raises "the cycle duration must be greater than zero" and keeps the
  // previous constant.
  void updateScaleData();

  void setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                      const Camera3DPtr& camera) override;

  nodes::ParticleScaleNodePtr _particleScaleNode;
  bool _usesCycle, _usesPhase;
  double _minScale, _maxScale, _cycleDuration, _cyclePhase;
  nme::geom::Vector3DPtr _scaleData;

 private:
  double store(double& field, double value) {
    field = value;
    updateScaleData();
    return value;
  }
};

}  // namespace q3d::animators::states
