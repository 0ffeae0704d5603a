#pragma once

#include "nme/geom/ColorTransform.h"
#include "q3d/materials/passes/CompiledPass.h"

namespace q3d::materials::methods {
class ColorTransformMethod;
class EffectMethodBase;
}

namespace q3d::materials::passes {

// The pass that shades with every light of its picker in one program,
// plus a colour transform and any number of effect methods.
class SuperShaderPass : public CompiledPass {
  QN_OBJECT(SuperShaderPass)
 public:
  using EffectPtr = std::shared_ptr<methods::EffectMethodBase>;

  explicit SuperShaderPass(MaterialBase* material);

  bool get_includeCasters() const { return _includeCasters; }
  bool set_includeCasters(bool value);
  bool get_ignoreLights() const { return _ignoreLights; }
  // The effects of a pass that ignores the lights are compiled to be
  // blended over other passes: a change rebuilds the program.
  bool set_ignoreLights(bool value);
  nme::geom::ColorTransformPtr get_colorTransform() const;
  nme::geom::ColorTransformPtr set_colorTransform(const nme::geom::ColorTransformPtr& value);
  std::shared_ptr<methods::ColorTransformMethod> get_colorTransformMethod() const;
  std::shared_ptr<methods::ColorTransformMethod> set_colorTransformMethod(
      const std::shared_ptr<methods::ColorTransformMethod>& value);
  int get_numMethods() const;
  void addMethod(const EffectPtr& method);
  void addMethodAt(const EffectPtr& method, int index);
  bool hasMethod(const EffectPtr& method) const;
  EffectPtr getMethodAt(int index) const;
  void removeMethod(const EffectPtr& method);

  void activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) override;
  void deactivate(const Stage3DProxyPtr& stage3DProxy) override;
  void updateLights() override;
  CompilerPtr createCompiler(const std::string& profile) override;
  void addPassesFromMethods() override;
  void updateMethodConstants() override;
  void updateLightConstants() override;
  void updateProbes(const Stage3DProxyPtr& stage3DProxy) override;
  bool usesProbesForSpecular() const;
  bool usesProbesForDiffuse() const;
  // The slots of the shadow method's light among the directional lights
  // and among the point lights the program lights (−1 where it is not).
  std::pair<int, int> shadowedSlots() const;

 private:
  bool _includeCasters = true;
  bool _ignoreLights = false;
  // The slots the program was built for.
  std::pair<int, int> _shadowedSlots{-1, -1};
  // The camera of the last activation: point lights are uploaded relative
  // to it and in its view scale.
  double _cameraX = 0, _cameraY = 0, _cameraZ = 0, _viewScale = 1;
};

using SuperShaderPassPtr = std::shared_ptr<SuperShaderPass>;

}  // namespace q3d::materials::passes
