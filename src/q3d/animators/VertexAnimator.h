#pragma once

#include <optional>
#include <string>
#include <vector>

#include "q3d/animators/AnimatorBase.h"
#include "q3d/animators/VertexAnimationSet.h"
#include "q3d/animators/transitions/IAnimationTransition.h"
#include "q3d/core/base/Geometry.h"

namespace q3d::animators {

namespace states {
class IVertexAnimationState;
}

// Plays vertex clips: keeps the current and the next frame geometry with
// their weights, uploads the weights as one vertex constant register and
// binds the poses' streams before every draw. Frames are used by
// reference: a frame change rebinds existing buffers, nothing is copied.
class VertexAnimator : public AnimatorBase {
  QN_OBJECT(VertexAnimator)
 public:
  explicit VertexAnimator(const VertexAnimationSetPtr& vertexAnimationSet);

  std::shared_ptr<IAnimator> clone() override;
  // Without an offset the clip restarts at the present time; a NaN offset
  // keeps the clip's timing.
  void play(const std::string& name, const transitions::IAnimationTransitionPtr& transition = nullptr,
            std::optional<double> offset = std::nullopt);
  void setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      int vertexConstantOffset, int vertexStreamOffset,
                      const std::shared_ptr<cameras::Camera3D>& camera) override;
  void testGPUCompatibility(materials::passes::MaterialPassBase*) override {}
  const std::vector<double>& get_weights() const { return _weights; }

 protected:
  void updateDeltaTime(int dt) override;
  // The binding before the first time step, while no frame is known.
  void setNullPose(const core::managers::Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                   int vertexConstantOffset, int vertexStreamOffset);

 private:
  VertexAnimationSetPtr _vertexAnimationSet;
  std::vector<core::base::GeometryPtr> _poses;
  std::vector<double> _weights{1, 0, 0, 0};
  int _numPoses;
  std::string _blendMode;
  states::IVertexAnimationState* _activeVertexState = nullptr;
};

using VertexAnimatorPtr = std::shared_ptr<VertexAnimator>;

}  // namespace q3d::animators
