#pragma once

#include "q3d/materials/methods/BasicSpecularMethod.h"

namespace q3d::materials::methods {

// Phong highlights: per light the light direction mirrored about the normal
// is compared with the view direction; a highlight fades out as the light
// moves behind the surface instead of ending at its edge. Everything but the
// per-light code is the basic specular method's.
class PhongSpecularMethod : public BasicSpecularMethod {
  QN_OBJECT(PhongSpecularMethod)
 public:
  std::string getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDirReg,
                                      const ShaderRegisterElementPtr& lightColReg, ShaderRegisterCache& regCache) override;
};

}  // namespace q3d::materials::methods
