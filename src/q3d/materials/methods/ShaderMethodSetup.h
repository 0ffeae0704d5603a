#pragma once

#include <vector>

#include "nme/events/EventDispatcher.h"
#include "q3d/materials/methods/BasicAmbientMethod.h"
#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "q3d/materials/methods/BasicNormalMethod.h"
#include "q3d/materials/methods/BasicSpecularMethod.h"
#include "q3d/materials/methods/ColorTransformMethod.h"
#include "q3d/materials/methods/MethodVOSet.h"
#include "q3d/materials/methods/ShadowMapMethodBase.h"

namespace q3d::materials::methods {

// The shading methods of one compiled pass: six slots, each with its
// record, and the effect list. Every "ShaderInvalidated" of a method it
// holds reaches its own listeners as one event from the set-up. The
// methods belong to whoever made them; the set-up only listens to them.
class ShaderMethodSetup : public nme::events::EventDispatcher {
  QN_OBJECT(ShaderMethodSetup)
 public:
  ShaderMethodSetup();
  ~ShaderMethodSetup() override;

  void invalidateShaderProgram();

  const BasicNormalMethodPtr& get_normalMethod() const { return _normalMethod; }
  BasicNormalMethodPtr set_normalMethod(const BasicNormalMethodPtr& value);
  const BasicAmbientMethodPtr& get_ambientMethod() const { return _ambientMethod; }
  BasicAmbientMethodPtr set_ambientMethod(const BasicAmbientMethodPtr& value);
  const ShadowMapMethodBasePtr& get_shadowMethod() const { return _shadowMethod; }
  ShadowMapMethodBasePtr set_shadowMethod(const ShadowMapMethodBasePtr& value);
  const BasicDiffuseMethodPtr& get_diffuseMethod() const { return _diffuseMethod; }
  BasicDiffuseMethodPtr set_diffuseMethod(const BasicDiffuseMethodPtr& value);
  const BasicSpecularMethodPtr& get_specularMethod() const { return _specularMethod; }
  BasicSpecularMethodPtr set_specularMethod(const BasicSpecularMethodPtr& value);
  const ColorTransformMethodPtr& get_colorTransformMethod() const { return _colorTransformMethod; }
  ColorTransformMethodPtr set_colorTransformMethod(const ColorTransformMethodPtr& value);

  // The effect list; after dispose every list operation is the null-reference error.
  void addMethod(const EffectMethodBasePtr& method);
  void addMethodAt(const EffectMethodBasePtr& method, int index);
  bool hasMethod(const EffectMethodBasePtr& method) const;
  MethodVOSetPtr getMethodSetForMethod(const EffectMethodBasePtr& method) const;
  EffectMethodBasePtr getMethodAt(int index) const;
  int get_numMethods() const;
  void removeMethod(const EffectMethodBasePtr& method);
  const std::vector<MethodVOSetPtr>& methods() const;

  void clearListeners(const ShadingMethodBasePtr& method);
  void dispose();

  ColorTransformMethodPtr _colorTransformMethod;
  MethodVOPtr _colorTransformMethodVO;
  BasicNormalMethodPtr _normalMethod;
  MethodVOPtr _normalMethodVO;
  BasicAmbientMethodPtr _ambientMethod;
  MethodVOPtr _ambientMethodVO;
  ShadowMapMethodBasePtr _shadowMethod;
  MethodVOPtr _shadowMethodVO;
  BasicDiffuseMethodPtr _diffuseMethod;
  MethodVOPtr _diffuseMethodVO;
  BasicSpecularMethodPtr _specularMethod;
  MethodVOPtr _specularMethodVO;
  std::unique_ptr<std::vector<MethodVOSetPtr>> _methods;

 private:
  void listen(const ShadingMethodBasePtr& method);
  void unlisten(const ShadingMethodBasePtr& method);
  rt::Dynamic _onShaderInvalidated;
};

using ShaderMethodSetupPtr = std::shared_ptr<ShaderMethodSetup>;

}  // namespace q3d::materials::methods
