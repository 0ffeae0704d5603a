#pragma once

#include "q3d/materials/compilation/ShaderCompiler.h"

namespace q3d::materials::compilation {

// The compiler of one batch of lights of a multi-pass material. Light
// positions (and, in tangent space, directions) are vertex constants; the
// vector to each light is computed in the vertex program and carried in a
// varying. Without probes and with a normal map it lights in tangent space:
// the pass then uploads light and camera positions in object space.
class LightingShaderCompiler : public ShaderCompiler {
  QN_OBJECT(LightingShaderCompiler)
 public:
  explicit LightingShaderCompiler(std::string profile = std::string()) : ShaderCompiler(std::move(profile)) {}

  bool get_tangentSpace() const;
  int get_lightVertexConstantIndex() const { return _lightVertexConstantIndex; }

  void initLightData() override;
  void calculateDependencies() override;
  void initLightRegisters() override;
  void compileDirectionalLightCode() override;
  void compilePointLightCode() override;
  void compileShadowCode();
  void compileTangentSpaceNormalMapCode();

 protected:
  void createNormalRegisters() override;
  void compileLightingCode() override;
  void compileViewDirCode() override;
  void compileNormalCode() override;
  void initRegisterIndices() override;

  std::vector<ShaderRegisterElementPtr> _pointLightFragmentConstants;
  std::vector<ShaderRegisterElementPtr> _pointLightVertexConstants;
  std::vector<ShaderRegisterElementPtr> _dirLightFragmentConstants;
  std::vector<ShaderRegisterElementPtr> _dirLightVertexConstants;
  int _lightVertexConstantIndex = -1;
  ShaderRegisterElementPtr _shadowRegister;
};

}  // namespace q3d::materials::compilation
