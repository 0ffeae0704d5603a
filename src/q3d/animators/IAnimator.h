#pragma once

#include <memory>
#include <vector>

#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Object.h"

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

// An animator drives the meshes registered as its owners from one
// animation set.
class IAnimator : public rt::Object {
  QN_OBJECT(IAnimator)
 public:
  virtual const rt::ObjectPtr& get_animationSet() const = 0;
  // Uploads the per-renderable constants from vertex constant register
  // vertexConstantOffset on and binds extra streams from vertexStreamOffset on.
  virtual void setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                              int vertexConstantOffset, int vertexStreamOffset,
                              const std::shared_ptr<cameras::Camera3D>& camera) {}
  // Tells the animation set whether the pass can run it on the GPU.
  virtual void testGPUCompatibility(materials::passes::MaterialPassBase* pass) {}
  virtual void addOwner(entities::Mesh* mesh) = 0;
  virtual void removeOwner(entities::Mesh* mesh) = 0;
  virtual std::shared_ptr<IAnimator> clone() = 0;
  virtual void dispose() {}
};

using IAnimatorPtr = std::shared_ptr<IAnimator>;

}  // namespace q3d::animators
