#pragma once

#include <memory>
#include <string>

#include "q3d/animators/IAnimationSet.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::entities {
class Mesh;
}
namespace q3d::core::base {
class IRenderable;
}
namespace q3d::cameras {
class Camera3D;
}
namespace q3d::materials::passes {
class MaterialPassBase;
}

namespace q3d::animators {

namespace nodes {
class AnimationNodeBase;
}
namespace states {
class AnimationStateBase;
}

// What meshes, materials and passes use of an animator: the set it plays,
// its owners, one state per node, and the upload before each draw.
class IAnimator : public library::assets::NamedAssetBase {
  QN_OBJECT(IAnimator)
 public:
  using StatePtr = std::shared_ptr<states::AnimationStateBase>;
  using NodePtr = std::shared_ptr<nodes::AnimationNodeBase>;

  virtual const IAnimationSetPtr& get_animationSet() const = 0;
  // Uploads the animation data for one draw of the renderable: vertex
  // constants from register vertexConstantOffset on, extra streams from
  // vertexStreamOffset on.
  virtual void setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                              int vertexConstantOffset, int vertexStreamOffset,
                              const std::shared_ptr<cameras::Camera3D>& camera) = 0;
  // Cancels the set's GPU use when this animator cannot animate on the GPU
  // for the pass.
  virtual void testGPUCompatibility(materials::passes::MaterialPassBase* pass) = 0;
  virtual void addOwner(entities::Mesh* mesh) = 0;
  virtual void removeOwner(entities::Mesh* mesh) = 0;
  virtual StatePtr getAnimationState(const NodePtr& node) = 0;
  virtual StatePtr getAnimationStateByName(const std::string& name) = 0;
  virtual std::shared_ptr<IAnimator> clone() = 0;
  virtual void dispose() = 0;
};

using IAnimatorPtr = std::shared_ptr<IAnimator>;

}  // namespace q3d::animators
