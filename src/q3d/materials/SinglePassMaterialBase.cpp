/*
 * Forwards nearly every property of the material to one screen pass, which the constructor creates
 * and which holds the real state. What remains here is the work that spans several objects:
 * keeping the alpha threshold and mask of the depth passes in step with the diffuse method, and
 * working out the blend mode from the material's mode, the alpha switch and the colour transform.
 * updateMaterial rebuilds the pass list when the screen pass reports its helper passes dirty. The
 * class is also registered by name, property by property, at the end.
 */
#include "q3d/materials/SinglePassMaterialBase.h"

#include "nme/errors/Error.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/materials/methods/BasicAmbientMethod.h"
#include "q3d/materials/methods/BasicDiffuseMethod.h"
#include "q3d/materials/methods/BasicNormalMethod.h"
#include "q3d/materials/methods/BasicSpecularMethod.h"
#include "q3d/materials/methods/EffectMethodBase.h"
#include "q3d/materials/methods/ShadowMapMethodBase.h"
#include "q3d/materials/passes/DepthMapPass.h"
#include "q3d/materials/passes/DistanceMapPass.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials {

// Nearly all other methods use _screenPass without a null check, so it has to exist from here on.
// The pass receives this while the object is still being constructed: a virtual call made through
// the pointer at that time stops at this class and does not reach a subclass.
SinglePassMaterialBase::SinglePassMaterialBase() {
  _screenPass = std::make_shared<passes::SuperShaderPass>(this);
  addPass(_screenPass);
}

bool SinglePassMaterialBase::get_enableLightFallOff() const { return _screenPass->get_enableLightFallOff(); }
bool SinglePassMaterialBase::set_enableLightFallOff(bool value) { return _screenPass->set_enableLightFallOff(value); }

// The value lives in the diffuse method, so the answer comes from whichever one is set now, and
// one has to be set.
double SinglePassMaterialBase::get_alphaThreshold() const {
  return rt::deref(_screenPass->get_diffuseMethod()).get_alphaThreshold();
}
// Three places take the threshold: the diffuse method for the shaded picture, and the depth and
// distance passes for their own output. They need the same number, or the parts cut out of the
// surface would differ from those cut out of its depth.
double SinglePassMaterialBase::set_alphaThreshold(double value) {
  rt::deref(_screenPass->get_diffuseMethod()).set_alphaThreshold(value);
  _depthPass->set_alphaThreshold(value);
  _distancePass->set_alphaThreshold(value);
  return value;
}

int SinglePassMaterialBase::get_specularLightSources() const { return _screenPass->get_specularLightSources(); }
int SinglePassMaterialBase::set_specularLightSources(int value) { return _screenPass->set_specularLightSources(value); }
int SinglePassMaterialBase::get_diffuseLightSources() const { return _screenPass->get_diffuseLightSources(); }
int SinglePassMaterialBase::set_diffuseLightSources(int value) { return _screenPass->set_diffuseLightSources(value); }

nme::geom::ColorTransformPtr SinglePassMaterialBase::get_colorTransform() const { return _screenPass->get_colorTransform(); }
nme::geom::ColorTransformPtr SinglePassMaterialBase::set_colorTransform(const nme::geom::ColorTransformPtr& value) {
  _screenPass->set_colorTransform(value);
  // A transparent transform sorts the material among the blended ones; it
  // must then also be drawn blended.
  updateScreenPassBlendMode();
  return value;
}

// Each use expands to a getter and a setter, with the name pasted after get_ and set_. The setter
// returns its argument, not the pass's result. The uses take no semicolon because they expand to
// whole function definitions.
#define QN_FORWARD(Type, name)                                                                              \
  std::shared_ptr<methods::Type> SinglePassMaterialBase::get_##name() const { return _screenPass->get_##name(); } \
  std::shared_ptr<methods::Type> SinglePassMaterialBase::set_##name(const std::shared_ptr<methods::Type>& m) {   \
    _screenPass->set_##name(m);                                                                             \
    return m;                                                                                               \
  }
QN_FORWARD(BasicAmbientMethod, ambientMethod)
QN_FORWARD(ShadowMapMethodBase, shadowMethod)
QN_FORWARD(BasicDiffuseMethod, diffuseMethod)
QN_FORWARD(BasicNormalMethod, normalMethod)
QN_FORWARD(BasicSpecularMethod, specularMethod)
#undef QN_FORWARD

int SinglePassMaterialBase::get_numMethods() const { return _screenPass->get_numMethods(); }

SinglePassMaterialBase::TexturePtr SinglePassMaterialBase::get_normalMap() const { return _screenPass->get_normalMap(); }
SinglePassMaterialBase::TexturePtr SinglePassMaterialBase::set_normalMap(const TexturePtr& value) {
  return _screenPass->set_normalMap(value);
}

// The texture is kept by the specular method, so reading it requires one; get_gloss and
// get_specular have a fallback instead.
SinglePassMaterialBase::TexturePtr SinglePassMaterialBase::get_specularMap() const {
  return rt::deref(_screenPass->get_specularMethod()).get_texture();
}
SinglePassMaterialBase::TexturePtr SinglePassMaterialBase::set_specularMap(const TexturePtr& value) {
  auto specular = _screenPass->get_specularMethod();
  // A map has nowhere to be stored without a specular method, so this setter raises an error. The
  // raise must leave the function, because the next statement dereferences the pointer.
  if (!specular)
    nme::errors::Error::raise(
        std::make_shared<nme::errors::Error>("No specular method was set to assign the specularGlossMap to"));
  specular->set_texture(value);
  return value;
}

// No specular method means no highlight, which reads as gloss 0.
double SinglePassMaterialBase::get_gloss() const {
  auto s = _screenPass->get_specularMethod();
  return s ? s->get_gloss() : 0;
}
// Without a specular method the value is dropped but still returned: set_gloss(50) gives 50, and
// get_gloss afterwards gives 0.
double SinglePassMaterialBase::set_gloss(double value) {
  if (auto s = _screenPass->get_specularMethod()) s->set_gloss(value);
  return value;
}
// Ambient values have no fallback: the ambient method has to be set for both reading and writing.
double SinglePassMaterialBase::get_ambient() const { return rt::deref(_screenPass->get_ambientMethod()).get_ambient(); }
double SinglePassMaterialBase::set_ambient(double value) {
  rt::deref(_screenPass->get_ambientMethod()).set_ambient(value);
  return value;
}
double SinglePassMaterialBase::get_specular() const {
  auto s = _screenPass->get_specularMethod();
  return s ? s->get_specular() : 0;
}
// Follows set_gloss: it does nothing to the pass when there is no specular method.
double SinglePassMaterialBase::set_specular(double value) {
  if (auto s = _screenPass->get_specularMethod()) s->set_specular(value);
  return value;
}
unsigned SinglePassMaterialBase::get_ambientColor() const {
  return rt::deref(_screenPass->get_ambientMethod()).get_ambientColor();
}
unsigned SinglePassMaterialBase::set_ambientColor(unsigned value) {
  rt::deref(_screenPass->get_ambientMethod()).set_ambientColor(value);
  return value;
}
unsigned SinglePassMaterialBase::get_specularColor() const {
  return rt::deref(_screenPass->get_specularMethod()).get_specularColor();
}
unsigned SinglePassMaterialBase::set_specularColor(unsigned value) {
  rt::deref(_screenPass->get_specularMethod()).set_specularColor(value);
  return value;
}

void SinglePassMaterialBase::updateScreenPassBlendMode() {
  // The condition groups as (mode is NORMAL and blending is required). With NORMAL and an
  // alphaMultiplier of 0.5 the pass gets LAYER; back at 1, with nothing else asking for blending,
  // it gets NORMAL again. A mode other than NORMAL is passed on unchanged. _blendMode itself is
  // not touched, so LAYER never replaces the mode the user chose.
  _screenPass->setBlendMode(_blendMode == BlendMode::NORMAL && get_requiresBlending() ? BlendMode::LAYER : _blendMode);
}

bool SinglePassMaterialBase::set_alphaBlending(bool value) {
  // Stored first, because both calls below reach get_requiresBlending, which reads this field.
  _alphaBlending = value;
  updateScreenPassBlendMode();
  // Takes the combined answer and not value: switching alpha blending off still preserves alpha
  // while a transparent colour transform or the base class asks for blending.
  _screenPass->set_preserveAlpha(get_requiresBlending());
  return value;
}

void SinglePassMaterialBase::addMethod(const EffectPtr& method) { _screenPass->addMethod(method); }
void SinglePassMaterialBase::addMethodAt(const EffectPtr& method, int index) { _screenPass->addMethodAt(method, index); }
bool SinglePassMaterialBase::hasMethod(const EffectPtr& method) const { return _screenPass->hasMethod(method); }
SinglePassMaterialBase::EffectPtr SinglePassMaterialBase::getMethodAt(int index) const {
  return _screenPass->getMethodAt(index);
}
void SinglePassMaterialBase::removeMethod(const EffectPtr& method) { _screenPass->removeMethod(method); }

// The picker goes to the base class and to the screen pass, which needs it for its own lighting;
// both must be given the same one.
MaterialBase::LightPickerPtr SinglePassMaterialBase::set_lightPicker(const LightPickerPtr& value) {
  MaterialBase::set_lightPicker(value);
  _screenPass->set_lightPicker(value);
  return value;
}

bool SinglePassMaterialBase::set_mipmap(bool value) {
  // An unchanged value skips the base setter and whatever work it does.
  if (value != _mipmap) MaterialBase::set_mipmap(value);
  return value;
}

MaterialBase::CompareMode SinglePassMaterialBase::set_depthCompareMode(CompareMode value) {
  MaterialBase::set_depthCompareMode(value);
  _screenPass->set_depthCompareMode(value);
  return value;
}

MaterialBase::BlendMode SinglePassMaterialBase::set_blendMode(BlendMode value) {
  // The base setter has to run first, since updateScreenPassBlendMode reads the material's mode
  // from _blendMode.
  MaterialBase::set_blendMode(value);
  updateScreenPassBlendMode();
  return value;
}

// Any one of three reasons is enough: the base class's own, the alpha switch, or a colour
// transform that lowers alpha. A missing transform counts as opaque, and so does an
// alphaMultiplier of exactly 1.
bool SinglePassMaterialBase::get_requiresBlending() const {
  if (MaterialBase::get_requiresBlending() || _alphaBlending) return true;
  auto ct = _screenPass->get_colorTransform();
  return ct && ct->alphaMultiplier < 1;
}

void SinglePassMaterialBase::activateForDepth(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
                                              bool distanceBased) {
  // Fetched anew on every activation, so a diffuse texture or method changed since the last draw
  // is picked up. Only the pass about to be used receives it, and it must do so before the base
  // class activates that pass.
  auto texture = rt::deref(_screenPass->get_diffuseMethod()).get_texture();
  if (distanceBased)
    _distancePass->set_alphaMask(texture);
  else
    _depthPass->set_alphaMask(texture);
  MaterialBase::activateForDepth(stage3DProxy, camera, distanceBased);
}

void SinglePassMaterialBase::updateMaterial(const nme::display3D::Context3DPtr&) {
  // The flag belongs to the screen pass, so this costs one test per call while its helper passes
  // are unchanged.
  if (!_screenPass->_passesDirty) return;
  clearPasses();
  if (_screenPass->_passes) {
    // Loops over a copy, so the iteration does not depend on the pass's own list staying unchanged
    // while addPass runs.
    const auto passes = *_screenPass->_passes;
    for (const auto& p : passes) addPass(p);
  }
  // Added last, so the helper passes come before it: with two helpers A and B the list becomes A,
  // B, screen pass. clearPasses removed it too, so it has to be added back even when there are no
  // helpers.
  addPass(_screenPass);
  // Cleared only once the list is complete; from then on updateMaterial returns early until the
  // flag is raised again.
  _screenPass->_passesDirty = false;
}

QN_REGISTER_CLASS(SinglePassMaterialBase, "q3d.materials.SinglePassMaterialBase", MaterialBase) {
  c.ctor<>();
  c.prop("enableLightFallOff", &SinglePassMaterialBase::get_enableLightFallOff, &SinglePassMaterialBase::set_enableLightFallOff);
  c.prop("alphaThreshold", &SinglePassMaterialBase::get_alphaThreshold, &SinglePassMaterialBase::set_alphaThreshold);
  c.prop("specularLightSources", &SinglePassMaterialBase::get_specularLightSources,
         &SinglePassMaterialBase::set_specularLightSources);
  c.prop("diffuseLightSources", &SinglePassMaterialBase::get_diffuseLightSources,
         &SinglePassMaterialBase::set_diffuseLightSources);
  c.prop("colorTransform", &SinglePassMaterialBase::get_colorTransform, &SinglePassMaterialBase::set_colorTransform);
  // Given a getter only, since the count follows from addMethod and removeMethod.
  c.prop("numMethods", &SinglePassMaterialBase::get_numMethods);
  c.prop("ambientMethod", &SinglePassMaterialBase::get_ambientMethod, &SinglePassMaterialBase::set_ambientMethod);
  c.prop("shadowMethod", &SinglePassMaterialBase::get_shadowMethod, &SinglePassMaterialBase::set_shadowMethod);
  c.prop("diffuseMethod", &SinglePassMaterialBase::get_diffuseMethod, &SinglePassMaterialBase::set_diffuseMethod);
  c.prop("specularMethod", &SinglePassMaterialBase::get_specularMethod, &SinglePassMaterialBase::set_specularMethod);
  c.prop("normalMethod", &SinglePassMaterialBase::get_normalMethod, &SinglePassMaterialBase::set_normalMethod);
  c.prop("normalMap", &SinglePassMaterialBase::get_normalMap, &SinglePassMaterialBase::set_normalMap);
  c.prop("gloss", &SinglePassMaterialBase::get_gloss, &SinglePassMaterialBase::set_gloss);
  c.prop("ambient", &SinglePassMaterialBase::get_ambient, &SinglePassMaterialBase::set_ambient);
  c.prop("specular", &SinglePassMaterialBase::get_specular, &SinglePassMaterialBase::set_specular);
  c.prop("ambientColor", &SinglePassMaterialBase::get_ambientColor, &SinglePassMaterialBase::set_ambientColor);
  c.prop("specularColor", &SinglePassMaterialBase::get_specularColor, &SinglePassMaterialBase::set_specularColor);
  c.prop("alphaBlending", &SinglePassMaterialBase::get_alphaBlending, &SinglePassMaterialBase::set_alphaBlending);
  c.method("addMethod", &SinglePassMaterialBase::addMethod);
  c.method("addMethodAt", &SinglePassMaterialBase::addMethodAt);
  c.method("hasMethod", &SinglePassMaterialBase::hasMethod);
  c.method("getMethodAt", &SinglePassMaterialBase::getMethodAt);
  c.method("removeMethod", &SinglePassMaterialBase::removeMethod);
  // Members the subclasses use, reachable by name too.
  struct Reach : SinglePassMaterialBase {
    using SinglePassMaterialBase::_alphaBlending;
    using SinglePassMaterialBase::_screenPass;
  };
  // The using-declarations make the protected members nameable, yet &Reach::_alphaBlending still
  // has the type of a pointer to a member of SinglePassMaterialBase. It can therefore be applied
  // to o, which need not be a Reach. Both properties get no setter, so writes have to go through
  // alphaBlending and its blend mode update.
  c.prop("_alphaBlending", [](SinglePassMaterialBase* o) { return o->*&Reach::_alphaBlending; });
  c.prop("_screenPass", [](SinglePassMaterialBase* o) { return o->*&Reach::_screenPass; });
  c.prop("specularMap", &SinglePassMaterialBase::get_specularMap, &SinglePassMaterialBase::set_specularMap);
}

}  // namespace q3d::materials
