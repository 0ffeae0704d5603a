#pragma once

#include "q3d/materials/compilation/ShaderCompiler.h"

namespace q3d::materials::compilation {

// The compiler of a single-pass lit material: one program lights the
// surface with every directional light, point light and probe at once.
// The light constants are one unbroken run from lightFragmentConstantIndex:
// three per directional light (direction, diffuse, specular), then three
// per point light (position, diffuse with w = radius², specular with w =
// fall-off factor, all in units of the fall-off distance). A point light's
// position is relative to the camera and scaled as the vector to the
// camera is (by the camera constant's w), and its w turns that scale into
// units of the fall-off distance: the fragment program adds it to the
// vector to the camera and never sees a scene coordinate.
class SuperShaderCompiler : public ShaderCompiler {
  QN_OBJECT(SuperShaderCompiler)
 public:
  explicit SuperShaderCompiler(std::string profile = std::string()) : ShaderCompiler(std::move(profile)) {}

  void initLightData() override;
  void calculateDependencies() override;

  void initLightRegisters() override;
  void compileDirectionalLightCode() override;
  void compilePointLightCode() override;
  void compileTangentVertexCode(const std::vector<ShaderRegisterElementPtr>& matrix);
  void compileTangentNormalMapFragmentCode();

 protected:
  void createNormalRegisters() override;
  void compileLightingCode() override;
  void compileViewDirCode() override;
  void compileNormalCode() override;
  // The varying that holds (camera − position) scaled by the camera
  // constant's w, made on the first call.
  const ShaderRegisterElementPtr& compileViewVector();

  std::vector<ShaderRegisterElementPtr> _pointLightRegisters;
  std::vector<ShaderRegisterElementPtr> _dirLightRegisters;
};

}  // namespace q3d::materials::compilation
