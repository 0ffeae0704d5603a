#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "q3d/animators/AnimationSetBase.h"
#include "q3d/animators/data/AnimationRegisterCache.h"
#include "q3d/animators/data/AnimationSubGeometry.h"
#include "q3d/animators/nodes/ParticleNodeBase.h"
#include "q3d/animators/nodes/ParticleTimeNode.h"
#include "rt/Dynamic.h"

namespace q3d::core::base {
class SubGeometryBase;
}
namespace q3d::entities {
class Mesh;
}

namespace q3d::animators {

// The animation set of a particle effect: its nodes in ascending priority
// (a time node first, always), the layout of the per-particle vertex
// records of its LOCAL_STATIC nodes, and the animation part of the vertex
// program of every pass that draws a particle mesh. A mesh's per-particle
// data is prepared on its first draw by calling `initParticleFunc` once
// per particle; meshes that share their animation geometry share that
// data. The node list only grows, and a node added later does not reach
// data prepared before it.
class ParticleAnimationSet : public AnimationSetBase {
  QN_OBJECT(ParticleAnimationSet)
 public:
  static constexpr int POST_PRIORITY = 9;
  static constexpr int COLOR_PRIORITY = 18;

  explicit ParticleAnimationSet(bool usesDuration = false, bool usesLooping = false, bool usesDelay = false);

  const std::vector<nodes::ParticleNodeBasePtr>& get_particleNodes() const { return _particleNodes; }
  bool get_usesCPU() const override { return false; }
  // A particle set never falls back to the CPU.
  void cancelGPUCompatibility() override {}
  // Refuses anything but a particle node ("Invalid Cast") and a node whose
  // name the set holds (AnimationSetError); either leaves the set as it was.
  void addAnimation(const NodePtr& node) override;

  std::string getAGALVertexCode(Pass* pass, const Registers& sourceRegisters, const Registers& targetRegisters,
                                const std::string& profile) override;
  std::string getAGALFragmentCode(Pass* pass, const std::string& shadedTarget, const std::string& profile) override;
  std::string getAGALUVCode(Pass* pass, const std::string& UVSource, const std::string& UVTarget) override;
  void doneAGALCode(Pass* pass) override;
  void activate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) override;
  void deactivate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) override;

  // Makes and fills the vertex data of the mesh's sub-meshes that lack
  // shared data. Raises "no initParticleFunc set", the particle-geometry
  // message (both before anything changes), a node's missing-value error,
  // and an error for particle records that do not fit their sub-meshes.
  void generateAnimationSubGeometries(const std::shared_ptr<entities::Mesh>& mesh);
  void dispose() override;

  data::AnimationRegisterCachePtr animationRegisterCache;
  bool hasUVNode = false;
  bool needVelocity = false;
  bool hasBillboard = false;
  bool hasColorMulNode = false;
  bool hasColorAddNode = false;
  // Called with one ParticleProperties per particle.
  rt::Dynamic initParticleFunc;

 private:
  struct Shared {
    std::weak_ptr<core::base::SubGeometryBase> subGeometry;
    data::AnimationSubGeometryPtr data;
  };
  // The code of the nodes with priorities in [from, to), in list order.
  std::string nodeCode(Pass* pass, int from, int to);

  nodes::ParticleTimeNodePtr _timeNode;
  // Keyed by sub-geometry identity; an entry whose sub-geometry is gone
  // counts as absent.
  std::unordered_map<const core::base::SubGeometryBase*, Shared> _animationSubGeometries;
  std::vector<nodes::ParticleNodeBasePtr> _particleNodes;
  std::vector<nodes::ParticleNodeBasePtr> _localDynamicNodes;
  std::vector<nodes::ParticleNodeBasePtr> _localStaticNodes;
  int _totalLenOfOneVertex = 0;
};

using ParticleAnimationSetPtr = std::shared_ptr<ParticleAnimationSet>;

}  // namespace q3d::animators
