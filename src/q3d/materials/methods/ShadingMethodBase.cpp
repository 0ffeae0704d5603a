/*
 * Supplies the defaults and helpers that concrete shading methods build on. The steps of a
 * method's life, from initVO to deactivate, do nothing here, so a subclass overrides just those it
 * needs. The sampling helpers turn the record's settings and a texture's properties into AGAL text
 * at compile time, while bindTexture applies the record's settings to the context at draw time. A
 * change that alters the text is announced by invalidateShaderProgram; a method that wraps another
 * relays the wrapped one's announcement as its own.
 */
#include "q3d/materials/methods/ShadingMethodBase.h"

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/events/ShadingMethodEvent.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "q3d/textures/TextureProxyBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

using nme::display3D::Context3DTextureFilter;
using nme::display3D::Context3DTextureFormat;

ShadingMethodBase::ShadingMethodBase() : NamedAssetBase("null") {}

void ShadingMethodBase::initVO(MethodVO&) {}
void ShadingMethodBase::initConstants(MethodVO&) {}
ShaderRegisterDataPtr ShadingMethodBase::set_sharedRegisters(const ShaderRegisterDataPtr& value) { return _sharedRegisters = value; }
void ShadingMethodBase::dispose() {}
// Goes through the virtual call, so overriding cleanCompilationData is enough to change reset as
// well.
void ShadingMethodBase::reset() { cleanCompilationData(); }
void ShadingMethodBase::cleanCompilationData() {}
std::string ShadingMethodBase::getVertexCode(MethodVO&, ShaderRegisterCache&) { return std::string(); }
void ShadingMethodBase::activate(MethodVO&, const core::managers::Stage3DProxyPtr&) {}
void ShadingMethodBase::setRenderState(MethodVO&, core::base::IRenderable*, const core::managers::Stage3DProxyPtr&, const std::shared_ptr<cameras::Camera3D>&) {}
void ShadingMethodBase::deactivate(MethodVO&, const core::managers::Stage3DProxyPtr&) {}
void ShadingMethodBase::copyFrom(const std::shared_ptr<ShadingMethodBase>&) {}

void ShadingMethodBase::invalidateShaderProgram() {
  dispatchEvent(std::make_shared<events::ShadingMethodEvent>(events::ShadingMethodEvent::SHADER_INVALIDATED));
}

// The text carries its own trailing comma, so callers join it without checking: a format without a
// case here yields nothing and leaves no stray comma.
std::string ShadingMethodBase::getFormatStringForTexture(const textures::TextureProxyBase& texture) {
  switch (texture.get_format()) {
    case Context3DTextureFormat::COMPRESSED: return "dxt1,";
    case Context3DTextureFormat::COMPRESSED_ALPHA: return "dxt5,";
    default: return std::string();
  }
}

// Mip text needs both useMipmapping in the record and mip levels in the texture; with either
// missing, smooth sampling is plain "linear".
std::string ShadingMethodBase::filterText(MethodVO& vo, const textures::TextureProxyBase& texture) const {
  bool mip = vo.useMipmapping && texture.get_hasMipMaps();
  if (vo.useSmoothTextures) return mip ? "linear,miplinear" : "linear";
  return mip ? "nearest,mipnearest" : "nearest";
}

std::string ShadingMethodBase::getTex2DSampleCode(MethodVO& vo, const ShaderRegisterElementPtr& targetReg,
                                                  const ShaderRegisterElementPtr& inputReg,
                                                  const textures::TextureProxyBase& texture,
                                                  const ShaderRegisterElementPtr& uvReg,
                                                  const std::optional<std::string>& forceWrap) {
  std::string wrap = forceWrap ? *forceWrap : (vo.repeatTextures ? "wrap" : "clamp");
  std::string format = getFormatStringForTexture(texture);
  std::string filter = filterText(vo, texture);
  // The shared registers are touched only when uvReg is null, so a caller passing its own does not
  // need them set.
  const ShaderRegisterElementPtr& uv = uvReg ? uvReg : rt::deref(_sharedRegisters).uvVarying;
  // A smooth, mipmapped, repeating DXT1 texture gets the flags 2d,linear,miplinear,dxt1,wrap.
  return "tex " + targetReg + ", " + uv + ", " + inputReg + " <2d," + filter + "," + format + wrap + ">\n";
}

// A cube gets no wrap flag, and uvReg has no fallback: the caller must supply the direction
// register. The format comes before the filter, as in cube,dxt5,linear.
std::string ShadingMethodBase::getTexCubeSampleCode(MethodVO& vo, const ShaderRegisterElementPtr& targetReg,
                                                    const ShaderRegisterElementPtr& inputReg,
                                                    const textures::TextureProxyBase& texture,
                                                    const ShaderRegisterElementPtr& uvReg) {
  std::string format = getFormatStringForTexture(texture);
  std::string filter = filterText(vo, texture);
  return "tex " + targetReg + ", " + uvReg + ", " + inputReg + " <cube," + format + filter + ">\n";
}

Context3DTextureFilter ShadingMethodBase::getSmoothingFilter(bool smooth, std::optional<textures::Anisotropy> anisotropy) {
  // Returns before the anisotropy is looked at, so it may be null when smoothing is off.
  if (!smooth) return Context3DTextureFilter::NEAREST;
  if (!anisotropy) rt::throwNullReference();
  switch (*anisotropy) {
    case textures::Anisotropy::ANISOTROPIC2X: return Context3DTextureFilter::ANISOTROPIC2X;
    case textures::Anisotropy::ANISOTROPIC4X: return Context3DTextureFilter::ANISOTROPIC4X;
    case textures::Anisotropy::ANISOTROPIC8X: return Context3DTextureFilter::ANISOTROPIC8X;
    case textures::Anisotropy::ANISOTROPIC16X: return Context3DTextureFilter::ANISOTROPIC16X;
    default: return Context3DTextureFilter::LINEAR;
  }
}

// Sampler state and texture go to the same index, which the record must have received during
// compilation.
void ShadingMethodBase::bindTexture(MethodVO& vo, const core::managers::Stage3DProxyPtr& proxy, textures::TextureProxyBase& texture) {
  auto& context = rt::deref(rt::deref(proxy).get_context3D());
  context.setSamplerStateAt(vo.texturesIndex,
                            vo.repeatTextures ? nme::display3D::Context3DWrapMode::REPEAT : nme::display3D::Context3DWrapMode::CLAMP,
                            getSmoothingFilter(vo.useSmoothTextures, vo.anisotropy),
                            vo.useMipmapping ? nme::display3D::Context3DMipFilter::MIPLINEAR : nme::display3D::Context3DMipFilter::MIPNONE);
  context.setTextureAt(vo.texturesIndex, texture.getTextureForStage3D(proxy));
}

// hadTexture decides between added and removed, even if `was` is null. True with `now` null, or
// false with `now` set, is a change; if there was a texture and there is one now but `was` is
// null, there is nothing to compare and the answer is false.
bool ShadingMethodBase::textureKindChanges(bool hadTexture, const textures::TextureProxyBase* was,
                                           const textures::TextureProxyBase* now) {
  if ((now != nullptr) != hadTexture) return true;
  if (!now || !was) return false;
  if (now->get_hasMipMaps() != was->get_hasMipMaps()) return true;
  return now->get_format() != was->get_format();
}

// The listener is made on first use and then reused, so one method can wrap several others and
// detach them one by one.
void ShadingMethodBase::relayInvalidation(ShadingMethodBase& wrapped) {
  if (_relay.isNull()) _relay = makeListener([this](events::ShadingMethodEvent& e) { onShaderInvalidated(e); });
  wrapped.addEventListener(events::ShadingMethodEvent::SHADER_INVALIDATED, _relay);
}

// Dispatches a new event from this method instead of passing on the received one, so whoever
// listens to the wrapper needs no knowledge of the wrapped method.
void ShadingMethodBase::onShaderInvalidated(events::ShadingMethodEvent&) { invalidateShaderProgram(); }

// Does nothing for null or when no relay was ever made, so callers need no test of their own; the
// listener itself is kept for other wrapped methods.
void ShadingMethodBase::stopRelaying(ShadingMethodBase* wrapped) {
  if (wrapped && !_relay.isNull()) wrapped->removeEventListener(events::ShadingMethodEvent::SHADER_INVALIDATED, _relay);
}

QN_REGISTER_CLASS(ShadingMethodBase, "q3d.materials.methods.ShadingMethodBase", library::assets::NamedAssetBase) {
  c.ctor<>();
  c.prop("sharedRegisters", &ShadingMethodBase::get_sharedRegisters, &ShadingMethodBase::set_sharedRegisters);
  c.method("createMethodVO", &ShadingMethodBase::createMethodVO);
  c.method("invalidateShaderProgram", &ShadingMethodBase::invalidateShaderProgram);
  c.method("reset", &ShadingMethodBase::reset);
  c.method("cleanCompilationData", &ShadingMethodBase::cleanCompilationData);
  c.method("dispose", &ShadingMethodBase::dispose);
  c.method("copyFrom", &ShadingMethodBase::copyFrom);
  // initVO takes a reference, while the argument arrives as a pointer: a null one is the
  // null-reference error before the method is entered.
  c.methodFn("initVO", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<ShadingMethodBase*>(o)->initVO(rt::deref(rt::argAt<MethodVOPtr>(a, 0)));
    return rt::Dynamic();
  });
  c.methodFn("getVertexCode", 2, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<ShadingMethodBase*>(o)->getVertexCode(
        rt::deref(rt::argAt<MethodVOPtr>(a, 0)), rt::deref(rt::argAt<compilation::ShaderRegisterCachePtr>(a, 1))));
  });
  c.staticMethod("getSmoothingFilter", &ShadingMethodBase::getSmoothingFilter);
  // Members the subclasses use, reachable by name too.
  struct Reach : ShadingMethodBase {
    using ShadingMethodBase::_passes;
    using ShadingMethodBase::_sharedRegisters;
  };
  // The member is protected; naming it through Reach gives a pointer to a ShadingMethodBase
  // member, which then works on a plain ShadingMethodBase pointer without a Reach object existing.
  c.prop("_sharedRegisters", [](ShadingMethodBase* o) { return o->*&Reach::_sharedRegisters; });
  // The compiler's steps over a method's own data, reached by name.
  using S = ShadingMethodBase;
  rt::bindMethod(c, "initConstants", &S::initConstants);
  rt::bindMethod(c, "activate", &S::activate);
  rt::bindMethod(c, "deactivate", &S::deactivate);
  rt::bindMethod(c, "setRenderState", &S::setRenderState);
  c.prop("passes", &S::get_passes);
  rt::bindMethod(c, "get_passes", &S::get_passes);
  c.prop("_passes", [](S* o) { return o->*&Reach::_passes; });
  rt::bindMethod(c, "getTex2DSampleCode", &S::getTex2DSampleCode);
  rt::bindMethod(c, "getTexCubeSampleCode", &S::getTexCubeSampleCode);
  c.staticFn("getFormatStringForTexture", 1, [](rt::DynamicArgs a) {
    auto* texture = rt::Conv<textures::TextureProxyBase*>::from(rt::arg(a, 0));
    return rt::Dynamic(S::getFormatStringForTexture(rt::deref(texture)));
  });
}

}  // namespace q3d::materials::methods
