#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "q3d/animators/AnimatorBase.h"
#include "q3d/animators/ParticleAnimationSet.h"
#include "q3d/animators/states/ParticleStateBase.h"

namespace q3d::core::base {
class SubMesh;
}

namespace q3d::animators {

// Plays a particle animation set on the meshes it is given: one state per
// node of the set as it was when the animator was made, the per-particle
// vertex data of the LOCAL_DYNAMIC nodes (laid out in the set's node
// order, so that every animator of a set agrees), the time of the states
// that need it, and before every draw of a sub-mesh the states' uploads
// and then the register cache's constants.
class ParticleAnimator : public AnimatorBase {
  QN_OBJECT(ParticleAnimator)
  struct Key {};

 public:
  // The states are made with the animator, which they refer to, so an
  // animator is always made here. A node whose state is not a particle
  // state is the invalid-cast error.
  static std::shared_ptr<ParticleAnimator> create(const ParticleAnimationSetPtr& particleAnimationSet);
  ParticleAnimator(Key, const ParticleAnimationSetPtr& particleAnimationSet);

  // Raises "Must be subMesh" for any other renderable; the set's
  // preparation errors pass through.
  void setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      int vertexConstantOffset, int vertexStreamOffset,
                      const std::shared_ptr<cameras::Camera3D>& camera) override;
  void testGPUCompatibility(materials::passes::MaterialPassBase*) override {}
  // Also restarts the time of the time-fed states, playing or not.
  void start() override;
  // The time-fed states' time becomes -offset.
  void resetTime(int offset = 0);
  void generateAnimatorSubGeometry(core::base::SubMesh& subMesh);
  std::shared_ptr<IAnimator> clone() override;
  void dispose() override;

  const ParticleAnimationSetPtr& get_particleAnimationSet() const { return _particleAnimationSet; }
  int get_totalLenOfOneVertex() const { return _totalLenOfOneVertex; }

 protected:
  void updateDeltaTime(int dt) override;

 private:
  void makeStates();

  struct Owned {
    std::weak_ptr<core::base::SubGeometryBase> subGeometry;
    data::AnimationSubGeometryPtr data;
  };

  ParticleAnimationSetPtr _particleAnimationSet;
  std::vector<states::ParticleStateBasePtr> _animationParticleStates;
  std::vector<states::ParticleStateBasePtr> _animatorParticleStates;
  std::vector<states::ParticleStateBasePtr> _timeParticleStates;
  int _totalLenOfOneVertex = 0;
  std::unordered_map<const core::base::SubGeometryBase*, Owned> _animatorSubGeometries;
};

using ParticleAnimatorPtr = std::shared_ptr<ParticleAnimator>;

}  // namespace q3d::animators
