#pragma once

#include "q3d/materials/methods/CompositeDiffuseMethod.h"

namespace q3d::materials::passes {
class SingleObjectDepthPass;
}

namespace q3d::materials::methods {

// A diffuse method that lets light through thin parts of an object: an
// extra pass renders each object's depth as its light sees it; while
// shading, the depth crossed from that surface to the fragment is the
// thickness, and thin material lit from behind scatters light of the
// scatter colour. The wrapped diffuse method writes the ordinary diffuse
// code, with the scatter lines in each light's code.
class SubsurfaceScatteringDiffuseMethod : public CompositeDiffuseMethod {
  QN_OBJECT(SubsurfaceScatteringDiffuseMethod)
 public:
  // The defaults, which the binding states by these names too.
  static constexpr int DEFAULT_DEPTH_MAP_SIZE = 512;
  static constexpr double DEFAULT_DEPTH_MAP_OFFSET = 15;

  explicit SubsurfaceScatteringDiffuseMethod(int depthMapSize = DEFAULT_DEPTH_MAP_SIZE,
                                             double depthMapOffset = DEFAULT_DEPTH_MAP_OFFSET);

  double get_scattering() const { return _scattering; }
  double set_scattering(double value) { return _scattering = value; }
  double get_translucency() const { return _translucency; }
  double set_translucency(double value) { return _translucency = value; }
  unsigned get_scatterColor() const { return _scatterColor; }
  unsigned set_scatterColor(unsigned value);
  const std::shared_ptr<passes::SingleObjectDepthPass>& depthPass() const { return _depthPass; }

  void initConstants(MethodVO& vo) override;
  void cleanCompilationData() override;
  std::string getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) override;
  void activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) override;
  void setRenderState(MethodVO& vo, core::base::IRenderable* renderable, const core::managers::Stage3DProxyPtr& stage3DProxy,
                      const std::shared_ptr<cameras::Camera3D>& camera) override;
  std::string getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache) override;
  std::string getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDirReg,
                                      const ShaderRegisterElementPtr& lightColReg, ShaderRegisterCache& regCache) override;
  std::string getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                          const ShaderRegisterElementPtr& targetReg) override;

  // The hook: in a light's code, takes the scattered part out of the
  // diffuse strength in targetReg.w and keeps it for the post-lighting code.
  std::string scatterLight(MethodVO& vo, const ShaderRegisterElementPtr& targetReg, ShaderRegisterCache& regCache,
                           const ShaderRegisterDataPtr& sharedRegisters);

 private:
  std::shared_ptr<passes::SingleObjectDepthPass> _depthPass;
  ShaderRegisterElementPtr _lightProjVarying;
  ShaderRegisterElementPtr _propReg;
  double _scattering = 0.2;
  double _translucency = 1;
  ShaderRegisterElementPtr _lightColorReg;
  unsigned _scatterColor = 0xFFFFFF;
  ShaderRegisterElementPtr _colorReg;
  ShaderRegisterElementPtr _decReg;
  double _scatterR = 1, _scatterG = 1, _scatterB = 1;
  ShaderRegisterElementPtr _targetReg;
  // One sampler of the depth map for every light of the program.
  ShaderRegisterElementPtr _depthMapReg;
};

}  // namespace q3d::materials::methods
