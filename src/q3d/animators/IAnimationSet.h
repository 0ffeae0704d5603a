#pragma once

#include <memory>
#include <string>
#include <vector>

#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Object.h"

namespace q3d::materials::passes {
class MaterialPassBase;
}

namespace q3d::animators {

// What the passes need of an animation set: whether it runs on the CPU,
// the program code it adds to a pass, and its binding around the pass's
// draws. An animation set that adds no code answers with empty texts.
class IAnimationSet : public rt::Object {
  QN_OBJECT(IAnimationSet)
 public:
  virtual bool get_usesCPU() const { return _usesCPU; }
  virtual void resetGPUCompatibility() { _usesCPU = false; }
  virtual std::string getAGALVertexCode(materials::passes::MaterialPassBase* pass,
                                        const std::vector<std::string>& sourceRegisters,
                                        const std::vector<std::string>& targetRegisters, const std::string& profile);
  virtual std::string getAGALFragmentCode(materials::passes::MaterialPassBase* pass, const std::string& shadedTarget,
                                          const std::string& profile);
  virtual std::string getAGALUVCode(materials::passes::MaterialPassBase* pass, const std::string& UVSource,
                                    const std::string& UVTarget);
  virtual void doneAGALCode(materials::passes::MaterialPassBase* pass) {}
  virtual void activate(const core::managers::Stage3DProxyPtr& stage3DProxy, materials::passes::MaterialPassBase* pass) {}
  virtual void deactivate(const core::managers::Stage3DProxyPtr& stage3DProxy, materials::passes::MaterialPassBase* pass) {}

 protected:
  bool _usesCPU = false;
};

using IAnimationSetPtr = std::shared_ptr<IAnimationSet>;

}  // namespace q3d::animators
