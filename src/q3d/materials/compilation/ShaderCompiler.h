#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "q3d/materials/compilation/MethodDependencyCounter.h"
#include "q3d/materials/compilation/ShaderRegisterCache.h"
#include "q3d/materials/compilation/ShaderRegisterData.h"
#include "q3d/materials/methods/ShaderMethodSetup.h"
#include "rt/Error.h"

namespace q3d::materials::compilation {

// Joins the shading methods of one pass into one AGAL vertex and one
// fragment program, taking every register from its cache. A pass makes one
// per compilation: sets the inputs, calls compile, reads the texts, indices
// and counts back, and disposes of it. The lighting comes from a subclass
// (SuperShaderCompiler, LightingShaderCompiler), which alone sets the
// shared shadedTarget.
//
// compile throws "Register overflow!" when a register kind runs out (the
// texts are then partial) and the null-reference error without a method
// set-up or its normal, ambient or diffuse method.
class ShaderCompiler : public rt::Object {
  QN_OBJECT(ShaderCompiler)
 public:
  explicit ShaderCompiler(std::string profile = std::string());

  void initRegisterCache(const std::string& profile);
  void setTextureSampling(bool smooth, bool repeat, bool mipmap, std::optional<textures::Anisotropy> anisotropy);
  void setConstantDataBuffers(const methods::ConstantData& vertexConstantData, const methods::ConstantData& fragmentConstantData);
  void compile();
  void dispose();

  // The steps of compile.
  void createCommons();
  void compileGlobalPositionCode();
  void compileProjectionCode();
  void compileMethodsCode();
  void compileUVCode();
  void compileSecondaryUVCode();
  void compileFragmentOutput();

  // Method set-up, dependency counting and light data.
  virtual void initLightData();
  virtual void calculateDependencies();
  void setupMethod(methods::ShadingMethodBase& method, methods::MethodVO& methodVO);
  void setupAndCountMethodDependencies(methods::ShadingMethodBase& method, methods::MethodVO& methodVO);
  void updateMethodRegisters();
  void compileMethods();
  void cleanUpMethods();
  bool usesLightsForSpecular() const;
  bool usesLightsForDiffuse() const;
  bool usesProbesForSpecular() const;
  bool usesProbesForDiffuse() const;
  bool usesProbes() const;
  bool usesLights() const;
  bool get_usesNormals() const;

  // Inputs.
  bool get_enableLightFallOff() const { return _enableLightFallOff; }
  bool set_enableLightFallOff(bool v) { return _enableLightFallOff = v; }
  bool get_forceSeperateMVP() const { return _forceSeperateMVP; }
  bool set_forceSeperateMVP(bool v) { return _forceSeperateMVP = v; }
  bool get_animateUVs() const { return _animateUVs; }
  bool set_animateUVs(bool v) { return _animateUVs = v; }
  bool get_animateUVs2() const { return _animateUVs2; }
  bool set_animateUVs2(bool v) { return _animateUVs2 = v; }
  bool get_alphaPremultiplied() const { return _alphaPremultiplied; }
  bool set_alphaPremultiplied(bool v) { return _alphaPremultiplied = v; }
  bool get_preserveAlpha() const { return _preserveAlpha; }
  bool set_preserveAlpha(bool v) { return _preserveAlpha = v; }
  // The effects are blended over other passes: see MethodVO::shareInAlpha.
  bool get_shareInAlpha() const { return _shareInAlpha; }
  bool set_shareInAlpha(bool v) { return _shareInAlpha = v; }
  const methods::ShaderMethodSetupPtr& get_methodSetup() const { return _methodSetup; }
  methods::ShaderMethodSetupPtr set_methodSetup(const methods::ShaderMethodSetupPtr& v) { return _methodSetup = v; }
  int get_specularLightSources() const { return _specularLightSources; }
  int set_specularLightSources(int v) { return _specularLightSources = v; }
  int get_diffuseLightSources() const { return _diffuseLightSources; }
  int set_diffuseLightSources(int v) { return _diffuseLightSources = v; }
  int get_numPointLights() const { return _numPointLights; }
  int set_numPointLights(int v) { return _numPointLights = v; }
  int get_numDirectionalLights() const { return _numDirectionalLights; }
  int set_numDirectionalLights(int v) { return _numDirectionalLights = v; }
  int get_numLightProbes() const { return _numLightProbes; }
  int set_numLightProbes(int v) { return _numLightProbes = v; }

  // Results.
  bool get_needUVAnimation() const { return _needUVAnimation; }
  const std::string& get_UVTarget() const { return _UVTarget; }
  const std::string& get_UVSource() const { return _UVSource; }
  int get_commonsDataIndex() const { return _commonsDataIndex; }
  int get_uvBufferIndex() const { return _uvBufferIndex; }
  int get_uvTransformIndex() const { return _uvTransformIndex; }
  int get_uvTransformIndex2() const { return _uvTransformIndex2; }
  int get_secondaryUVBufferIndex() const { return _secondaryUVBufferIndex; }
  int get_normalBufferIndex() const { return _normalBufferIndex; }
  int get_tangentBufferIndex() const { return _tangentBufferIndex; }
  int get_lightFragmentConstantIndex() const { return _lightFragmentConstantIndex; }
  int get_cameraPositionIndex() const { return _cameraPositionIndex; }
  int get_sceneMatrixIndex() const { return _sceneMatrixIndex; }
  int get_sceneNormalMatrixIndex() const { return _sceneNormalMatrixIndex; }
  int get_probeWeightsIndex() const { return _probeWeightsIndex; }
  const std::string& get_vertexCode() const { return _vertexCode; }
  const std::string& get_fragmentCode() const { return _fragmentCode; }
  const std::string& get_fragmentLightCode() const { return _fragmentLightCode; }
  const std::string& get_fragmentPostLightCode() const { return _fragmentPostLightCode; }
  bool get_usingSpecularMethod() const { return _usingSpecularMethod; }
  // A method of the setup needs a high-precision fragment program.
  bool get_highPrecisionFragment() const { return _highPrecisionFragment; }
  const std::vector<std::string>& get_animatableAttributes() const { return _animatableAttributes; }
  const std::vector<std::string>& get_animationTargetRegisters() const { return _animationTargetRegisters; }
  const std::vector<int>& get_lightProbeDiffuseIndices() const { return _lightProbeDiffuseIndices; }
  const std::vector<int>& get_lightProbeSpecularIndices() const { return _lightProbeSpecularIndices; }
  int get_numUsedVertexConstants() const { return rt::deref(_registerCache).get_numUsedVertexConstants(); }
  int get_numUsedFragmentConstants() const { return rt::deref(_registerCache).get_numUsedFragmentConstants(); }
  int get_numUsedStreams() const { return rt::deref(_registerCache).get_numUsedStreams(); }
  int get_numUsedTextures() const { return rt::deref(_registerCache).get_numUsedTextures(); }
  int get_numUsedVaryings() const { return rt::deref(_registerCache).get_numUsedVaryings(); }
  std::string get_shadedTarget() const;

  // For inspection after compile.
  const ShaderRegisterDataPtr& sharedRegisters() const { return _sharedRegisters; }
  const ShaderRegisterCachePtr& registerCache() const { return _registerCache; }
  const MethodDependencyCounterPtr& dependencyCounter() const { return _dependencyCounter; }

 protected:
  // The lighting hooks of the subclasses.
  virtual void createNormalRegisters();
  virtual void compileLightingCode();
  virtual void compileViewDirCode();
  virtual void compileNormalCode();
  virtual void initRegisterIndices();

  // The probe code the two lighting compilers share: weight constants, one
  // sampler per probe and kind, the methods' per-probe code.
  void compileLightProbeCode();

  // The per-light code of the lighting compilers.
  virtual void initLightRegisters() {}
  virtual void compileDirectionalLightCode() {}
  virtual void compilePointLightCode() {}

  // The lit surface both lighting compilers write: the shaded target, the
  // diffuse and specular set-up, every light and probe, then the ambient
  // term. Answers the shaded target.
  const ShaderRegisterElementPtr& compileLitSurfaceCode();
  // What follows the lights in both compilers: the diffuse and specular
  // methods' post-lighting code into target, both scaled by the shadow
  // register's w (null without a shadow method), and the premultiplied
  // alpha undone in between.
  void compilePostLightingCode(const ShaderRegisterElementPtr& target, const ShaderRegisterElementPtr& shadow);

  // Fall-off off for the profile that cannot afford it.
  bool lightFallOff() const;
  methods::ShaderMethodSetup& setup() const { return rt::deref(_methodSetup); }
  ShaderRegisterCache& cache() const { return rt::deref(_registerCache); }
  ShaderRegisterData& shared() const { return rt::deref(_sharedRegisters); }

  ShaderRegisterDataPtr _sharedRegisters;
  ShaderRegisterCachePtr _registerCache;
  MethodDependencyCounterPtr _dependencyCounter;
  methods::ShaderMethodSetupPtr _methodSetup;
  bool _smooth = false, _repeat = false, _mipmap = false;
  std::optional<textures::Anisotropy> _anisotropy;
  bool _enableLightFallOff = false;
  bool _preserveAlpha = true;
  bool _shareInAlpha = false;
  bool _animateUVs = false;
  bool _animateUVs2 = false;
  bool _alphaPremultiplied = false;
  methods::ConstantData _vertexConstantData, _fragmentConstantData;
  std::string _vertexCode, _fragmentCode, _fragmentLightCode, _fragmentPostLightCode;
  int _commonsDataIndex = -1;
  std::vector<std::string> _animatableAttributes, _animationTargetRegisters;
  std::vector<int> _lightProbeDiffuseIndices, _lightProbeSpecularIndices;
  int _uvBufferIndex = -1, _uvTransformIndex = -1, _uvTransformIndex2 = -1, _secondaryUVBufferIndex = -1;
  int _normalBufferIndex = -1, _tangentBufferIndex = -1, _lightFragmentConstantIndex = -1, _sceneMatrixIndex = -1;
  int _sceneNormalMatrixIndex = -1, _cameraPositionIndex = -1, _probeWeightsIndex = -1;
  int _specularLightSources = 0, _diffuseLightSources = 0;
  int _numLights = 0, _numLightProbes = 0, _numPointLights = 0, _numDirectionalLights = 0;
  int _numProbeRegisters = 0;
  int _combinedLightSources = 0;
  bool _usingSpecularMethod = false;
  bool _highPrecisionFragment = false;
  bool _needUVAnimation = false;
  std::string _UVTarget, _UVSource;
  std::string _profile;
  bool _forceSeperateMVP = false;
};

using ShaderCompilerPtr = std::shared_ptr<ShaderCompiler>;

}  // namespace q3d::materials::compilation
