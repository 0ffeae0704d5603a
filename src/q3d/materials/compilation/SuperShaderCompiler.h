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
// With a shadow method, its factor scales the light of the one light it
// shadows, at the slot the pass names among the directional or the point
// lights; the other lights and the probes are left whole.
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
  // The shadowed light's slot among the directional lights, or among the
  // point lights; −1 for none.
  int get_shadowedDirectionalLight() const { return _shadowedDirectionalLight; }
  int set_shadowedDirectionalLight(int v) { return _shadowedDirectionalLight = v; }
  int get_shadowedPointLight() const { return _shadowedPointLight; }
  int set_shadowedPointLight(int v) { return _shadowedPointLight = v; }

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

 private:
  // Code that hands the diffuse and specular methods the colours of the
  // light at the shadowed slot through a temporary scaled by the shadow
  // factor; other slots get their constants.
  std::string lightCode(bool shadowed, const ShaderRegisterElementPtr& direction, const ShaderRegisterElementPtr& diffuse,
                        const ShaderRegisterElementPtr& specular, bool addDiff, bool addSpec);

  int _shadowedDirectionalLight = -1;
  int _shadowedPointLight = -1;
  ShaderRegisterElementPtr _shadowFactor;
};

}  // namespace q3d::materials::compilation
