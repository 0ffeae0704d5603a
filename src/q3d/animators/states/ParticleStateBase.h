#pragma once

#include <memory>
#include <set>
#include <vector>

#include "nme/geom/Vector3D.h"
#include "q3d/animators/data/AnimationRegisterCache.h"
#include "q3d/animators/data/AnimationSubGeometry.h"
#include "q3d/animators/nodes/ParticleNodeBase.h"
#include "q3d/animators/states/AnimationStateBase.h"

namespace q3d::animators {
class ParticleAnimator;
}
namespace q3d::core::base {
class IRenderable;
}

namespace q3d::animators::states {

// A particle animator's state of one particle node: before each draw it
// uploads the node's constants into the register cache and binds the
// node's streams. For a LOCAL_DYNAMIC node it also holds one value per
// particle and remembers which vertex data already carries them.
class ParticleStateBase : public AnimationStateBase {
  QN_OBJECT(ParticleStateBase)
 public:
  using Stage3DProxyPtr = core::managers::Stage3DProxyPtr;
  using Camera3DPtr = std::shared_ptr<cameras::Camera3D>;
  using Cache = data::AnimationRegisterCache;
  using SubGeometryPtr = data::AnimationSubGeometryPtr;

  ParticleStateBase(const std::shared_ptr<ParticleAnimator>& animator, nodes::ParticleNodeBasePtr particleNode,
                    bool needUpdateTime = false);

  bool get_needUpdateTime() const { return _needUpdateTime; }

  // The set's vertex data of the drawn sub-mesh for GLOBAL and LOCAL_STATIC
  // nodes, the animator's for LOCAL_DYNAMIC ones.
  virtual void setRenderState(const Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                              const SubGeometryPtr& animationSubGeometry, Cache& animationRegisterCache,
                              const Camera3DPtr& camera);
  // Writes each particle's value into its vertices (x, y, z, and w for a
  // node of 4 floats) and marks the data for upload.
  void updateDynamicProperties(const SubGeometryPtr& animationSubGeometry);

 protected:
  // The per-particle values, and a fresh start for every vertex data.
  void replaceDynamicProperties(std::vector<nme::geom::Vector3DPtr> values);
  // The render step of a node of one vector: the constant in GLOBAL mode,
  // else three floats bound at the node's offset (written first in
  // LOCAL_DYNAMIC mode when this vertex data lacks them).
  void setVectorRenderState(const Stage3DProxyPtr& stage3DProxy, const SubGeometryPtr& animationSubGeometry,
                            Cache& animationRegisterCache, int parameterIndex, const nme::geom::Vector3DPtr& global);

  nodes::ParticleNodeBasePtr _particleNode;
  std::vector<nme::geom::Vector3DPtr> _dynamicProperties;
  // The vertex data that carry the present values (by identity).
  std::set<std::weak_ptr<data::AnimationSubGeometry>, std::owner_less<>> _dynamicPropertiesDirty;
  bool _needUpdateTime;
};

using ParticleStateBasePtr = std::shared_ptr<ParticleStateBase>;

}  // namespace q3d::animators::states
