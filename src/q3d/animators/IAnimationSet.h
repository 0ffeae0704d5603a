#pragma once

#include <memory>
#include <string>
#include <vector>

#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::materials::passes {
class MaterialPassBase;
}

namespace q3d::animators {

namespace nodes {
class AnimationNodeBase;
}

// What materials, passes and animators use of an animation set: its named
// nodes, whether it runs on the CPU, the program code it adds to a pass and
// the GPU state it sets around the pass's draws.
class IAnimationSet : public library::assets::NamedAssetBase {
  QN_OBJECT(IAnimationSet)
 public:
  using Pass = materials::passes::MaterialPassBase;
  using Stage3DProxyPtr = core::managers::Stage3DProxyPtr;
  using Registers = std::vector<std::string>;

  virtual bool hasAnimation(const std::string& name) const = 0;
  virtual std::shared_ptr<nodes::AnimationNodeBase> getAnimation(const std::string& name) const = 0;
  virtual bool get_usesCPU() const = 0;
  virtual void resetGPUCompatibility() = 0;
  virtual void cancelGPUCompatibility() = 0;
  // Code that animates each source attribute register into its target
  // temporary (one target per source).
  virtual std::string getAGALVertexCode(Pass* pass, const Registers& sourceRegisters, const Registers& targetRegisters,
                                        const std::string& profile) = 0;
  virtual std::string getAGALFragmentCode(Pass* pass, const std::string& shadedTarget, const std::string& profile) = 0;
  virtual std::string getAGALUVCode(Pass* pass, const std::string& UVSource, const std::string& UVTarget) = 0;
  virtual void doneAGALCode(Pass* pass) = 0;
  virtual void activate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) = 0;
  virtual void deactivate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) = 0;
};

using IAnimationSetPtr = std::shared_ptr<IAnimationSet>;

}  // namespace q3d::animators
