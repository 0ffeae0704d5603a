#pragma once

#include "q3d/materials/methods/CompositeSpecularMethod.h"

namespace q3d::materials::methods {

// Scales the highlights of the specular method it wraps by a Fresnel term,
// R0 + (1 − R0) (1 − c)^power, where c is the cosine between the view
// direction and the surface normal (or each light's half vector). Light
// probes keep their plain reflection.
class FresnelSpecularMethod : public CompositeSpecularMethod {
  QN_OBJECT(FresnelSpecularMethod)
 public:
  static constexpr bool DEFAULT_BASED_ON_SURFACE = true;

  explicit FresnelSpecularMethod(bool basedOnSurface = DEFAULT_BASED_ON_SURFACE,
                                 BasicSpecularMethodPtr baseMethod = nullptr);

  bool get_basedOnSurface() const { return !_incidentLight; }
  bool set_basedOnSurface(bool value);
  double get_fresnelPower() const { return _fresnelPower; }
  double set_fresnelPower(double value) { return _fresnelPower = value; }
  double get_normalReflectance() const { return _normalReflectance; }
  double set_normalReflectance(double value) { return _normalReflectance = value; }

  void initConstants(MethodVO& vo) override;
  void cleanCompilationData() override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  std::string getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache) override;
  std::string getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDirReg,
                                      const ShaderRegisterElementPtr& lightColReg, ShaderRegisterCache& regCache) override;

  // The hook: scales target.w, one light's specular intensity.
  std::string modulateSpecular(MethodVO& vo, const ShaderRegisterElementPtr& target, ShaderRegisterCache& regCache,
                               const ShaderRegisterDataPtr& sharedRegisters);

 protected:
  ShaderRegisterElementPtr _dataReg;
  bool _incidentLight = false;
  double _fresnelPower = 5;
  double _normalReflectance = 0.028;
  // Set while the wrapped method writes a light's code: a probe's working
  // register holds its colour in xyz, which the term would overwrite.
  bool _inLightCode = false;
};

}  // namespace q3d::materials::methods
