/*
 * Declares a material that keeps its methods, light settings and alpha threshold in its own fields
 * and has several screen passes draw with them. One dirty flag links the two sides:
 * invalidateScreenPasses raises it, and updateMaterial is the point where passes are built or
 * dropped in answer. Separate init and remove steps exist for the caster pass, the light batches
 * and the effects pass, so one kind can come or go without the others. Drawing then goes pass by
 * index through activatePass, with deactivate to finish.
 */
#pragma once

#include "q3d/materials/MaterialBase.h"

namespace q3d::materials::methods {
// Forward declarations are enough here, since the header only holds these types through shared_ptr
// or names them in references. A source file that calls into one of them needs its full header.
class BasicAmbientMethod;
class BasicDiffuseMethod;
class BasicNormalMethod;
class BasicSpecularMethod;
class ShadowMapMethodBase;
class EffectMethodBase;
}
namespace q3d::materials::passes {
class CompiledPass;
class LightingPass;
class ShadowCasterPass;
class SuperShaderPass;
}
namespace q3d::textures {
class Texture2DBase;
}
namespace q3d::lights {
class LightBase;
}

namespace q3d::materials {

// A material lit in several draws: a pass for the shadow-casting light
// (while a shadow method is set), batches of the picker's other lights
// added on top, and an effects pass blended over them last. Any change of
// lights, methods or modes marks the screen passes invalid; the next
// updateMaterial rebuilds them.
class MultiPassMaterialBase : public MaterialBase {
  QN_OBJECT(MultiPassMaterialBase)
 public:
  using TexturePtr = std::shared_ptr<textures::Texture2DBase>;
  using EffectPtr = std::shared_ptr<methods::EffectMethodBase>;

  MultiPassMaterialBase();
  ~MultiPassMaterialBase() override;

  bool get_enableLightFallOff() const { return _enableLightFallOff; }
  bool set_enableLightFallOff(bool value);
  double get_alphaThreshold() const { return _alphaThreshold; }
  double set_alphaThreshold(double value);
  int get_specularLightSources() const { return _specularLightSources; }
  int set_specularLightSources(int value) { return _specularLightSources = value; }
  int get_diffuseLightSources() const { return _diffuseLightSources; }
  int set_diffuseLightSources(int value) { return _diffuseLightSources = value; }
  // The methods are held by the material itself, not read back from a pass as in
  // SinglePassMaterialBase: the passes can be replaced, and the chosen methods have to outlive
  // them.
  std::shared_ptr<methods::BasicAmbientMethod> get_ambientMethod() const { return _ambientMethod; }
  std::shared_ptr<methods::BasicAmbientMethod> set_ambientMethod(const std::shared_ptr<methods::BasicAmbientMethod>& m);
  std::shared_ptr<methods::ShadowMapMethodBase> get_shadowMethod() const { return _shadowMethod; }
  std::shared_ptr<methods::ShadowMapMethodBase> set_shadowMethod(const std::shared_ptr<methods::ShadowMapMethodBase>& m);
  std::shared_ptr<methods::BasicDiffuseMethod> get_diffuseMethod() const { return _diffuseMethod; }
  std::shared_ptr<methods::BasicDiffuseMethod> set_diffuseMethod(const std::shared_ptr<methods::BasicDiffuseMethod>& m);
  std::shared_ptr<methods::BasicSpecularMethod> get_specularMethod() const { return _specularMethod; }
  std::shared_ptr<methods::BasicSpecularMethod> set_specularMethod(
      const std::shared_ptr<methods::BasicSpecularMethod>& m);
  std::shared_ptr<methods::BasicNormalMethod> get_normalMethod() const { return _normalMethod; }
  std::shared_ptr<methods::BasicNormalMethod> set_normalMethod(const std::shared_ptr<methods::BasicNormalMethod>& m);
  int get_numMethods() const;
  TexturePtr get_normalMap() const;
  TexturePtr set_normalMap(const TexturePtr& value);
  TexturePtr get_specularMap() const;
  TexturePtr set_specularMap(const TexturePtr& value);
  double get_gloss() const;
  double set_gloss(double value);
  double get_ambient() const;
  double set_ambient(double value);
  double get_specular() const;
  double set_specular(double value);
  unsigned get_ambientColor() const;
  unsigned set_ambientColor(unsigned value);
  unsigned get_specularColor() const;
  unsigned set_specularColor(unsigned value);
  int get_numLights() const;
  int get_numNonCasters() const;

  void addMethod(const EffectPtr& method);
  void addMethodAt(const EffectPtr& method, int index);
  bool hasMethod(const EffectPtr& method) const;
  EffectPtr getMethodAt(int index) const;
  void removeMethod(const EffectPtr& method);

  LightPickerPtr set_lightPicker(const LightPickerPtr& value) override;
  bool set_mipmap(bool value) override;
  CompareMode set_depthCompareMode(CompareMode value) override;
  BlendMode set_blendMode(BlendMode value) override;
  // A fixed answer that does not depend on the blend mode, where SinglePassMaterialBase works its
  // answer out. Code that sorts materials by this value sees false here unless a subclass
  // overrides it again.
  bool get_requiresBlending() const override { return false; }
  // Default arguments of virtual functions are taken from the static type of the call, so this
  // default has to stay equal to the one in the other declarations, or the same call would mean
  // different things through different pointer types.
  void activateForDepth(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera, bool distanceBased = false) override;
  void activatePass(int index, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) override;
  void deactivate(const Stage3DProxyPtr& stage3DProxy) override;
  void updateMaterial(const nme::display3D::Context3DPtr& context) override;
  void dispose() override;

  // Virtual, so a subclass can add its own work to the rebuild.
  virtual void updateScreenPasses();
  // Only raises the flag, so several changes in a row can share a single rebuild. Passes obtained
  // earlier stay as they are until then.
  void invalidateScreenPasses() { _screenPassesInvalid = true; }
  void onLightsChange(nme::events::Event& event);

  // Returns a reference to the member, so a reference kept across a rebuild shows the new pass, or
  // null once the pass is removed. Copy the shared_ptr to hold on to one particular pass.
  const std::shared_ptr<passes::ShadowCasterPass>& casterLightPass() const { return _casterLightPass; }
  // This is the live vector: adding or removing batches can invalidate iterators into it, so do
  // not keep any across updateMaterial.
  const std::vector<std::shared_ptr<passes::LightingPass>>& nonCasterLightPasses() const { return _nonCasterLightPasses; }
  const std::shared_ptr<passes::SuperShaderPass>& effectsPass() const { return _effectsPass; }
  bool screenPassesInvalid() const { return _screenPassesInvalid; }

 protected:
  // The passes do not all see the same lights, so the picker is chosen for each pass instead of
  // being read from the material.
  LightPickerPtr lightPickerFor(const passes::MaterialPassBase& pass) const override;
  void initPasses();
  std::shared_ptr<passes::SuperShaderPass> initEffectsPass();
  void removeEffectsPass();
  void initCasterLightPass();
  void removeCasterLightPass();
  void initNonCasterLightPasses();
  void removeNonCasterLightPasses();
  // The light the caster pass lights (null without one), which the batches
  // leave out, and how many lights of the picker the batches take.
  std::shared_ptr<lights::LightBase> casterLight() const;
  int numBatchedLights() const;
  void setBlendAndCompareModes();
  void addScreenPass(const std::shared_ptr<passes::CompiledPass>& pass);
  void addChildPassesFor(const std::shared_ptr<passes::CompiledPass>& pass);
  bool isAnyScreenPassInvalid() const;

  std::shared_ptr<passes::ShadowCasterPass> _casterLightPass;
  std::vector<std::shared_ptr<passes::LightingPass>> _nonCasterLightPasses;
  std::shared_ptr<passes::SuperShaderPass> _effectsPass;
  double _alphaThreshold = 0;
  int _specularLightSources = 1;
  int _diffuseLightSources = 3;
  std::shared_ptr<methods::BasicAmbientMethod> _ambientMethod;
  std::shared_ptr<methods::ShadowMapMethodBase> _shadowMethod;
  std::shared_ptr<methods::BasicDiffuseMethod> _diffuseMethod;
  std::shared_ptr<methods::BasicNormalMethod> _normalMethod;
  std::shared_ptr<methods::BasicSpecularMethod> _specularMethod;
  // Starts true, so the first updateMaterial has building to do even if no setter was called.
  bool _screenPassesInvalid = true;
  bool _enableLightFallOff = true;

 private:
  LightPickerPtr _casterLightPicker;  // the caster pass's one-light picker
  rt::Dynamic _lightsListener;
};

}  // namespace q3d::materials
