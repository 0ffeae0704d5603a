#pragma once

#include "q3d/materials/methods/ShadingMethodBase.h"

namespace q3d::lights::shadowmaps {
class ShadowMapperBase;
using ShadowMapperBasePtr = std::shared_ptr<ShadowMapperBase>;
}

namespace q3d::lights {
class LightBase;
}

namespace q3d::materials::methods {

// The base of the shadow methods: the casting light, the shadow strength
// and the depth bias factor.
//
// Contract with the compilers: getFragmentCode leaves the shadow factor
// (0 in shadow, 1 lit) in the w component of targetReg and writes no other
// component of it, since targetReg may be the register that holds the
// fragment's normal in xyz.
class ShadowMapMethodBase : public ShadingMethodBase {
  QN_OBJECT(ShadowMapMethodBase)
 public:
  // Makes the light cast shadows, and keeps the shadow mapper it has then.
  explicit ShadowMapMethodBase(const std::shared_ptr<lights::LightBase>& castingLight);

  const std::shared_ptr<lights::LightBase>& get_castingLight() const { return _castingLight; }
  virtual double get_alpha() const { return _alpha; }
  virtual double set_alpha(double value) { return _alpha = value; }
  virtual double get_epsilon() const { return _epsilon; }
  virtual double set_epsilon(double value) { return _epsilon = value; }
  std::string get_assetType() const { return "shadowMapMethod"; }
  virtual std::string getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& targetReg);
  // Whether the method has a form of its code that takes fewer fragment
  // constants, which it compiles to for a record marked spareConstants.
  virtual bool canSpareConstants() const { return false; }

 protected:
  std::shared_ptr<lights::LightBase> _castingLight;
  lights::shadowmaps::ShadowMapperBasePtr _shadowMapper;
  double _epsilon = 0.02;
  double _alpha = 1;
};

using ShadowMapMethodBasePtr = std::shared_ptr<ShadowMapMethodBase>;

}  // namespace q3d::materials::methods
