#pragma once

#include "q3d/materials/passes/CompiledPass.h"

namespace q3d::lights {
class DirectionalLight;
class LightBase;
class PointLight;
}  // namespace q3d::lights

namespace q3d::materials::passes {

// What the passes the lighting compiler builds share: whether the compiler
// put the lights in tangent (object) space, the first light vertex
// constant, the camera written in scene space on activation or in each
// renderable's object space before it is drawn, and one light's constants
// in either space.
class LightingCompiledPass : public CompiledPass {
 public:
  using CompiledPass::CompiledPass;

  void render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
              const nme::geom::Matrix3DPtr& viewProjection) override;
  void activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) override;
  void updateShaderProperties() override;
  void updateRegisterIndices() override;

 protected:
  // One light's constants: its direction or position at vertex constant
  // l (tangent space) or fragment constant k, then its colours at k; both
  // move past what was written. Its ambient is added to the pass's.
  // Adds the light's ambient part to what the pass sums.
  void addAmbient(const lights::LightBase& light);
  void writeDirectionalLight(lights::DirectionalLight& light, int& l, int& k);
  void writePointLight(lights::PointLight& light, int& l, int& k);

  bool _tangentSpace = false;
  int _lightVertexConstantIndex = 0;
  std::vector<double> _inverseSceneMatrix;
};

// One batch of lights of a multi-pass material: at most _maxLights
// directional and point lights and a few probes, from three offsets into
// the picker's lists. The shadow-casting lights follow the others in each
// list when the pass includes them, but for the one excluded light: the
// light a caster pass of the same material lights.
class LightingPass : public LightingCompiledPass {
  QN_OBJECT(LightingPass)
 public:
  explicit LightingPass(MaterialBase* material);

  unsigned get_directionalLightsOffset() const { return _directionalLightsOffset; }
  unsigned set_directionalLightsOffset(unsigned v) { return _directionalLightsOffset = v; }
  unsigned get_pointLightsOffset() const { return _pointLightsOffset; }
  unsigned set_pointLightsOffset(unsigned v) { return _pointLightsOffset = v; }
  unsigned get_lightProbesOffset() const { return _lightProbesOffset; }
  unsigned set_lightProbesOffset(unsigned v) { return _lightProbesOffset = v; }
  bool get_includeCasters() const { return _includeCasters; }
  bool set_includeCasters(bool value);
  const std::shared_ptr<lights::LightBase>& get_excludedLight() const { return _excludedLight; }
  std::shared_ptr<lights::LightBase> set_excludedLight(const std::shared_ptr<lights::LightBase>& value);

  void updateLights() override;
  CompilerPtr createCompiler(const std::string& profile) override;
  void updateLightConstants() override;
  void updateProbes(const Stage3DProxyPtr& stage3DProxy) override;

  int calculateNumDirectionalLights(int numDirectionalLights) const;
  int calculateNumPointLights(int numPointLights) const;
  int calculateNumProbes(int numLightProbes) const;
  bool usesProbesForSpecular() const;
  bool usesProbesForDiffuse() const;

 protected:
  bool _includeCasters = true;
  unsigned _directionalLightsOffset = 0;
  unsigned _pointLightsOffset = 0;
  unsigned _lightProbesOffset = 0;
  int _maxLights = 3;
  std::shared_ptr<lights::LightBase> _excludedLight;

 private:
  // How many of a kind's casting lights the batching runs through after
  // the non-casting ones: none, or all but the excluded light.
  template <class List>
  int includedCasters(const List& casting) const;
  // Writes up to `count` lights of the batching's list from `offset`.
  template <class List, class Write>
  int writeBatch(const List& first, const List& casting, unsigned offset, int count, Write write) const;
};

// The camera's scene position, and vectors into a renderable's object
// space by an inverse scene matrix (column-major raw data).
void writeObjectSpacePoint(const std::vector<double>& m, double x, double y, double z, std::vector<double>& out, int at);
void writeObjectSpaceDirection(const std::vector<double>& m, double x, double y, double z, std::vector<double>& out,
                               int at);

}  // namespace q3d::materials::passes
