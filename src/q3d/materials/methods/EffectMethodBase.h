#pragma once

#include "q3d/materials/methods/ShadingMethodBase.h"

namespace q3d::materials::methods {

// A method applied to the lit colour, after lighting.
class EffectMethodBase : public ShadingMethodBase {
  QN_OBJECT(EffectMethodBase)
 public:
  std::string get_assetType() const { return "effectsMethod"; }
  // Reads and writes targetReg; every effect supplies its own.
  virtual std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg);
};

using EffectMethodBasePtr = std::shared_ptr<EffectMethodBase>;

}  // namespace q3d::materials::methods
