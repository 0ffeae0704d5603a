/*
 * Declares a material that owns one screen pass and stores almost nothing else: its property
 * accessors are defined in the source file, where they reach into the pass or the methods set on
 * it. The overridden setters pass lights, depth comparison and blending on to that pass besides
 * informing the base class. Blending is the one derived value, recomputed whenever the mode, the
 * alpha switch or the colour transform is set through the material.
 */
#pragma once

#include "nme/geom/ColorTransform.h"
#include "q3d/materials/MaterialBase.h"

namespace q3d::materials::methods {
class BasicAmbientMethod;
class BasicDiffuseMethod;
class BasicNormalMethod;
class BasicSpecularMethod;
class ShadowMapMethodBase;
class EffectMethodBase;
}
namespace q3d::materials::passes {
class SuperShaderPass;
}
namespace q3d::textures {
class Texture2DBase;
}

namespace q3d::materials {

// A material that shades with all its lights in one program: one screen
// pass whose methods and switches are the material's properties. Passes
// that the methods need are listed before the screen pass.
class SinglePassMaterialBase : public MaterialBase {
  QN_OBJECT(SinglePassMaterialBase)
 public:
  using TexturePtr = std::shared_ptr<textures::Texture2DBase>;
  using EffectPtr = std::shared_ptr<methods::EffectMethodBase>;

  SinglePassMaterialBase();

  bool get_enableLightFallOff() const;
  bool set_enableLightFallOff(bool value);
  double get_alphaThreshold() const;
  double set_alphaThreshold(double value);
  int get_specularLightSources() const;
  int set_specularLightSources(int value);
  int get_diffuseLightSources() const;
  int set_diffuseLightSources(int value);
  // The transform's alpha takes part in get_requiresBlending. Set it through the material and not
  // on the pass, so that the pass's blend mode is recomputed as well.
  nme::geom::ColorTransformPtr get_colorTransform() const;
  nme::geom::ColorTransformPtr set_colorTransform(const nme::geom::ColorTransformPtr& value);
  std::shared_ptr<methods::BasicAmbientMethod> get_ambientMethod() const;
  std::shared_ptr<methods::BasicAmbientMethod> set_ambientMethod(const std::shared_ptr<methods::BasicAmbientMethod>& m);
  std::shared_ptr<methods::ShadowMapMethodBase> get_shadowMethod() const;
  std::shared_ptr<methods::ShadowMapMethodBase> set_shadowMethod(const std::shared_ptr<methods::ShadowMapMethodBase>& m);
  std::shared_ptr<methods::BasicDiffuseMethod> get_diffuseMethod() const;
  std::shared_ptr<methods::BasicDiffuseMethod> set_diffuseMethod(const std::shared_ptr<methods::BasicDiffuseMethod>& m);
  std::shared_ptr<methods::BasicNormalMethod> get_normalMethod() const;
  std::shared_ptr<methods::BasicNormalMethod> set_normalMethod(const std::shared_ptr<methods::BasicNormalMethod>& m);
  std::shared_ptr<methods::BasicSpecularMethod> get_specularMethod() const;
  std::shared_ptr<methods::BasicSpecularMethod> set_specularMethod(
      const std::shared_ptr<methods::BasicSpecularMethod>& m);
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
  bool get_alphaBlending() const { return _alphaBlending; }
  // Defined in the source file because it also updates the pass's blend mode and alpha handling;
  // assigning _alphaBlending directly leaves both as they were.
  bool set_alphaBlending(bool value);

  void addMethod(const EffectPtr& method);
  void addMethodAt(const EffectPtr& method, int index);
  bool hasMethod(const EffectPtr& method) const;
  EffectPtr getMethodAt(int index) const;
  void removeMethod(const EffectPtr& method);

  LightPickerPtr set_lightPicker(const LightPickerPtr& value) override;
  bool set_mipmap(bool value) override;
  CompareMode set_depthCompareMode(CompareMode value) override;
  BlendMode set_blendMode(BlendMode value) override;
  // Computed on each call from the current state, so it can change without set_blendMode being
  // called.
  bool get_requiresBlending() const override;
  // The default for distanceBased is repeated from the base declaration because the compiler picks
  // it by the static type of the call.
  void activateForDepth(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera, bool distanceBased = false) override;
  void updateMaterial(const nme::display3D::Context3DPtr& context) override;

  // Changes made directly on the returned pass bypass the material, including its blend mode
  // update.
  const std::shared_ptr<passes::SuperShaderPass>& screenPass() const { return _screenPass; }

 protected:
  // The screen pass blends by the material's mode, or by LAYER when the
  // mode is NORMAL and something else asks for blending.
  void updateScreenPassBlendMode();

  // Set in the constructor and used unchecked afterwards, so a subclass must not reset it to null.
  // The pass list refers to the same object.
  std::shared_ptr<passes::SuperShaderPass> _screenPass;
  // Just one of the reasons for blending; ask get_requiresBlending for the full answer.
  bool _alphaBlending = false;
};

}  // namespace q3d::materials
