#pragma once

#include "q3d/animators/nodes/ParticleColorNode.h"
#include "q3d/animators/states/ParticleStateBase.h"

namespace q3d::animators::states {

// Keeps the colours and the cycle of one animator's colour node as
// properties, rebuilds the constants when one of them is set, and per draw
// uploads the constants or binds the per-particle streams.
class ParticleColorState : public ParticleStateBase {
  QN_OBJECT(ParticleColorState)
 public:
  // Fails like updateColorData.
  ParticleColorState(const std::shared_ptr<ParticleAnimator>& animator,
                     const nodes::ParticleColorNodePtr& particleColorNode);

  const nme::geom::ColorTransformPtr& get_startColor() const { return _startColor; }
  nme::geom::ColorTransformPtr set_startColor(const nme::geom::ColorTransformPtr& value) { return store(_startColor, value); }
  const nme::geom::ColorTransformPtr& get_endColor() const { return _endColor; }
  nme::geom::ColorTransformPtr set_endColor(const nme::geom::ColorTransformPtr& value) { return store(_endColor, value); }
  double get_cycleDuration() const { return _cycleDuration; }
  double set_cycleDuration(double value) { return store(_cycleDuration, value); }
  double get_cyclePhase() const { return _cyclePhase; }
  double set_cyclePhase(double value) { return store(_cyclePhase, value); }

  // The cycle constant, and the shared colour vectors of a GLOBAL node.
  // With a cycle, a duration of 0 or less raises "the cycle duration must
  // be greater than zero" and keeps the previous constants.
  void updateColorData();

  void setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                      const Camera3DPtr& camera) override;

  nodes::ParticleColorNodePtr _particleColorNode;
  bool _usesMultiplier, _usesOffset, _usesCycle, _usesPhase;
  nme::geom::ColorTransformPtr _startColor, _endColor;
  double _cycleDuration, _cyclePhase;
  nme::geom::Vector3DPtr _cycleData;
  nme::geom::Vector3DPtr _startMultiplierData, _deltaMultiplierData;
  nme::geom::Vector3DPtr _startOffsetData, _deltaOffsetData;

 private:
  template <class T>
  T store(T& field, const T& value) {
    field = value;
    updateColorData();
    return value;
  }
};

}  // namespace q3d::animators::states
