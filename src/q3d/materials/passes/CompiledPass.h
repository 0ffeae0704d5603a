#pragma once

#include "q3d/materials/passes/MaterialPassBase.h"

namespace q3d::materials::methods {
class ShaderMethodSetup;
class BasicAmbientMethod;
class BasicDiffuseMethod;
class BasicNormalMethod;
class BasicSpecularMethod;
class ShadowMapMethodBase;
}
namespace q3d::materials::compilation {
class ShaderCompiler;
}
namespace q3d::textures {
class Texture2DBase;
}

namespace q3d::materials::passes {

// A pass whose program a shader compiler writes from the pass's shading
// methods. Every rebuild makes a new compiler, hands it the methods and
// switches, and keeps the text, register indices and counts it reports;
// the methods write their constants straight into the pass's two arrays.
class CompiledPass : public MaterialPassBase {
  QN_OBJECT(CompiledPass)
 public:
  using SetupPtr = std::shared_ptr<methods::ShaderMethodSetup>;
  using CompilerPtr = std::shared_ptr<compilation::ShaderCompiler>;

  explicit CompiledPass(MaterialBase* material);
  ~CompiledPass() override;

  bool get_enableLightFallOff() const { return _enableLightFallOff; }
  bool set_enableLightFallOff(bool value);
  bool get_forceSeparateMVP() const { return _forceSeparateMVP; }
  bool set_forceSeparateMVP(bool value) { return _forceSeparateMVP = value; }
  int get_numPointLights() const { return _numPointLights; }
  int get_numDirectionalLights() const { return _numDirectionalLights; }
  int get_numLightProbes() const { return _numLightProbes; }
  bool get_preserveAlpha() const { return _preserveAlpha; }
  bool set_preserveAlpha(bool value);
  bool get_animateUVs() const { return _animateUVs; }
  bool set_animateUVs(bool value);
  bool get_animateUVs2() const { return _animateUVs2; }
  bool set_animateUVs2(bool value);
  std::shared_ptr<textures::Texture2DBase> get_normalMap() const;
  std::shared_ptr<textures::Texture2DBase> set_normalMap(const std::shared_ptr<textures::Texture2DBase>& value);
  std::shared_ptr<methods::BasicNormalMethod> get_normalMethod() const;
  std::shared_ptr<methods::BasicNormalMethod> set_normalMethod(const std::shared_ptr<methods::BasicNormalMethod>& m);
  std::shared_ptr<methods::BasicAmbientMethod> get_ambientMethod() const;
  std::shared_ptr<methods::BasicAmbientMethod> set_ambientMethod(const std::shared_ptr<methods::BasicAmbientMethod>& m);
  std::shared_ptr<methods::ShadowMapMethodBase> get_shadowMethod() const;
  std::shared_ptr<methods::ShadowMapMethodBase> set_shadowMethod(const std::shared_ptr<methods::ShadowMapMethodBase>& m);
  std::shared_ptr<methods::BasicDiffuseMethod> get_diffuseMethod() const;
  std::shared_ptr<methods::BasicDiffuseMethod> set_diffuseMethod(const std::shared_ptr<methods::BasicDiffuseMethod>& m);
  std::shared_ptr<methods::BasicSpecularMethod> get_specularMethod() const;
  std::shared_ptr<methods::BasicSpecularMethod> set_specularMethod(
      const std::shared_ptr<methods::BasicSpecularMethod>& m);
  int get_specularLightSources() const { return _specularLightSources; }
  int set_specularLightSources(int v) { return _specularLightSources = v; }
  int get_diffuseLightSources() const { return _diffuseLightSources; }
  int set_diffuseLightSources(int v) { return _diffuseLightSources = v; }
  const SetupPtr& methodSetup() const { return _methodSetup; }

  bool set_mipmap(bool value) override;
  Anisotropy set_anisotropy(Anisotropy value) override;
  void dispose() override;
  void render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
              const nme::geom::Matrix3DPtr& viewProjection) override;
  std::string getVertexCode() override { return _vertexCode; }
  std::string getFragmentCode(const std::string& fragmentAnimatorCode) override;
  void activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) override;
  void deactivate(const Stage3DProxyPtr& stage3DProxy) override;
  void invalidateShaderProgram(bool updateMaterial = true) override;
  void updateProgram(const Stage3DProxyPtr& stage3DProxy) override;

  virtual CompilerPtr createCompiler(const std::string& profile);
  virtual void updateShaderProperties();
  virtual void updateRegisterIndices();
  virtual void addPassesFromMethods();
  virtual void updateMethodConstants();
  virtual void updateLightConstants() {}
  virtual void updateProbes(const Stage3DProxyPtr& stage3DProxy) {}
  virtual bool usesProbes() const;
  virtual bool usesLights() const;

  void reset(const std::string& profile);
  void initCompiler(const std::string& profile);
  void compileWithinRegisters(const std::string& profile);
  // The shadow method as the program has it: null where the last
  // compilation left it out (the setup keeps it all the same).
  const std::shared_ptr<methods::ShadowMapMethodBase>& shadowInProgram() const;
  // True where even without its shadow method the program could not hold
  // the pass's lights: the pass draws nothing until it is invalidated.
  bool get_unfit() const { return _unfit; }
  void updateUsedOffsets();
  void initConstantData();
  void initCommonsData();
  void initUVTransformData();
  void initUVTransformData2();
  void cleanUp();
  void addPasses(const std::vector<MaterialPassBasePtr>& passes);
  void onShaderInvalidated(nme::events::Event& event);

  // Extra passes the methods need drawn before this one, and whether that
  // list changed since the material last listed it.
  std::unique_ptr<std::vector<MaterialPassBasePtr>> _passes;
  bool _passesDirty = false;

  // Shared with the methods' compilation records, which write into them.
  std::shared_ptr<std::vector<double>> _vertexConstantData = std::make_shared<std::vector<double>>();
  std::shared_ptr<std::vector<double>> _fragmentConstantData = std::make_shared<std::vector<double>>();

 protected:
  int _specularLightSources = 1;
  int _diffuseLightSources = 3;
  std::string _vertexCode;
  std::string _fragmentLightCode;
  std::string _framentPostLightCode;
  int _commonsDataIndex = 0;
  int _probeWeightsIndex = 0;
  int _uvBufferIndex = 0;
  int _secondaryUVBufferIndex = 0;
  int _normalBufferIndex = 0;
  int _tangentBufferIndex = 0;
  int _sceneMatrixIndex = 0;
  int _sceneNormalMatrixIndex = 0;
  int _lightFragmentConstantIndex = 0;
  int _cameraPositionIndex = 0;
  int _uvTransformIndex = 0;
  int _uvTransformIndex2 = 0;
  std::vector<int> _lightProbeDiffuseIndices;
  std::vector<int> _lightProbeSpecularIndices;
  double _ambientLightR = 0;
  double _ambientLightG = 0;
  double _ambientLightB = 0;
  CompilerPtr _compiler;
  SetupPtr _methodSetup;
  bool _usingSpecularMethod = false;
  bool _usesNormals = false;
  bool _preserveAlpha = true;
  bool _animateUVs = false;
  bool _animateUVs2 = false;
  int _numPointLights = 0;
  int _numDirectionalLights = 0;
  int _numLightProbes = 0;
  bool _enableLightFallOff = true;
  bool _forceSeparateMVP = false;

 private:
  int lightsThatFit(const std::string& profile);

  rt::Dynamic _setupListener;
  bool _shadowLeftOut = false;
  bool _unfit = false;
};

using CompiledPassPtr = std::shared_ptr<CompiledPass>;

}  // namespace q3d::materials::passes
