#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "q3d/animators/AnimatorBase.h"
#include "q3d/animators/SkeletonAnimationSet.h"
#include "q3d/animators/SubGeomAnimationState.h"
#include "q3d/animators/data/Skeleton.h"
#include "q3d/animators/data/SkeletonPose.h"
#include "q3d/animators/transitions/IAnimationTransition.h"

namespace q3d::core::base {
class SkinnedSubGeometry;
}
namespace q3d::events {
class AnimationStateEvent;
}

namespace q3d::animators {

namespace states {
class ISkeletonAnimationState;
}

// Plays skeleton clips on a skeleton: the active state's local pose becomes
// a pose in model space and a matrix palette of 12 values per joint (the
// rows of the joint's 3 × 4 skinning matrix). Before each draw the palette
// goes to the vertex constants (GPU skinning) or deforms a copy of the
// sub-geometry's vertices (CPU skinning, once per time step). Pose and
// palette are computed only when read after a time step.
class SkeletonAnimator : public AnimatorBase {
  QN_OBJECT(SkeletonAnimator)
 public:
  // Constant registers the vertex program may use in all.
  static constexpr int MAX_VERTEX_CONSTANTS = 128;

  SkeletonAnimator(const SkeletonAnimationSetPtr& animationSet, data::SkeletonPtr skeleton, bool forceCPU = false);

  const std::vector<double>& get_globalMatrices();
  const data::SkeletonPosePtr& get_globalPose();
  const data::SkeletonPtr& get_skeleton() const { return _skeleton; }
  bool get_forceCPU() const { return _forceCPU; }
  bool get_useCondensedIndices() const { return _useCondensedIndices; }
  bool set_useCondensedIndices(bool value) { return _useCondensedIndices = value; }

  std::shared_ptr<IAnimator> clone() override;
  void play(const std::string& name, const transitions::IAnimationTransitionPtr& transition = nullptr,
            std::optional<double> offset = std::nullopt);
  void setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      int vertexConstantOffset, int vertexStreamOffset,
                      const std::shared_ptr<cameras::Camera3D>& camera) override;
  void testGPUCompatibility(materials::passes::MaterialPassBase* pass) override;

 protected:
  void updateDeltaTime(int dt) override;

  // The steps of a frame, reachable by name like the rest.
  struct SubGeomEntry {
    std::weak_ptr<core::base::SkinnedSubGeometry> subGeometry;
    SubGeomAnimationStatePtr state;
  };

  void updateGlobalProperties();
  // The model-space orientation and translation of every joint, into _global.
  void localToGlobalPose(const data::SkeletonPose& sourcePose, const data::Skeleton& skeleton);
  void morphGeometry(SubGeomAnimationState& state, core::base::SkinnedSubGeometry& subGeom) const;
  void updateCondensedMatrices(const std::vector<std::uint32_t>& condensedIndexLookUp, int numJoints);
  SubGeomAnimationState& cpuState(const std::shared_ptr<core::base::SkinnedSubGeometry>& subGeom);
  // The most joints a sub-geometry of an owner references, each condensed first.
  int maxCondensedJoints() const;
  void onTransitionComplete(events::AnimationStateEvent& event);

  std::vector<double> _globalMatrices;
  // Joints in model space: kept flat for the palette, copied into the pose
  // objects only when the pose is read.
  struct GlobalJoint {
    double q[4];  // x, y, z, w
    double t[3];
  };
  std::vector<GlobalJoint> _global;
  data::SkeletonPosePtr _globalPose = std::make_shared<data::SkeletonPose>();
  bool _globalPoseDirty = false;
  bool _globalPropertiesDirty = false;
  int _numJoints;
  std::unordered_map<const core::base::SkinnedSubGeometry*, SubGeomEntry> _skeletonAnimationStates;
  std::vector<double> _condensedMatrices;
  data::SkeletonPtr _skeleton;
  bool _forceCPU;
  bool _useCondensedIndices = false;
  int _jointsPerVertex;
  // The active state seen as a source of poses; null for a state of
  // another kind, which then poses nothing.
  states::ISkeletonAnimationState* _activeSkeletonState = nullptr;
  rt::Dynamic _transitionListener;
};

using SkeletonAnimatorPtr = std::shared_ptr<SkeletonAnimator>;

}  // namespace q3d::animators
