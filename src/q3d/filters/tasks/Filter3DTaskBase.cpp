/*
 * Keeps the input texture and shader program of one filter step and rebuilds them on demand. The
 * size setters recompute the scaled size and raise a flag; getMainInputTexture and getProgram3D
 * check their own flag and call the matching update method with the proxy they are given. Width
 * and height start at -1, so both have to be set before the first texture is asked for. The base
 * has no fragment code, so a derived task supplies it.
 */
#include "q3d/filters/tasks/Filter3DTaskBase.h"

#include "nme/display3D/shaders/AGLSLShaderUtils.h"
#include "q3d/Q3D.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/errors/AbstractMethodError.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::filters::tasks {

using nme::display3D::Context3DProgramType;
using nme::display3D::shaders::AGLSLShaderUtils;

Filter3DTaskBase::Filter3DTaskBase(bool requireDepthRender) : _requireDepthRender(requireDepthRender) {}

// The scale is a shift count, not a factor: 1024 x 512 at scale 2 gives 1024 >> 2 = 256 by 512 >>
// 2 = 128. This setter and the two size setters all start from the unscaled size, so the order in
// which they are called does not change the result.
int Filter3DTaskBase::set_textureScale(int value) {
  if (value == _textureScale) return value;
  _textureScale = value;
  _scaledTextureWidth = _textureWidth >> value;
  _scaledTextureHeight = _textureHeight >> value;
  _textureDimensionsInvalid = true;
  return value;
}

int Filter3DTaskBase::set_textureWidth(int value) {
  // An unchanged value leaves the flag alone, so passing the same size down again does not cost a
  // new texture.
  if (value == _textureWidth) return value;
  _textureWidth = value;
  _scaledTextureWidth = value >> _textureScale;
  _textureDimensionsInvalid = true;
  return value;
}

int Filter3DTaskBase::set_textureHeight(int value) {
  if (value == _textureHeight) return value;
  _textureHeight = value;
  _scaledTextureHeight = value >> _textureScale;
  _textureDimensionsInvalid = true;
  return value;
}

// The next rebuild after a size change disposes the texture returned here, so callers fetch it
// again instead of keeping it.
Filter3DTaskBase::TexturePtr Filter3DTaskBase::getMainInputTexture(const ProxyPtr& stage3DProxy) {
  if (_textureDimensionsInvalid) updateTextures(stage3DProxy);
  return _mainInputTexture;
}

nme::display3D::Program3DPtr Filter3DTaskBase::getProgram3D(const ProxyPtr& stage3DProxy) {
  if (_program3DInvalid) updateProgram3D(stage3DProxy);
  return _program3D;
}

void Filter3DTaskBase::updateTextures(const ProxyPtr& stage3DProxy) {
  if (_mainInputTexture) _mainInputTexture->dispose();
  // The last argument asks for a texture optimised as a render target, since the image is drawn
  // into it before this step samples it.
  _mainInputTexture = rt::deref(rt::deref(stage3DProxy).get_context3D())
                          .createTexture(_scaledTextureWidth, _scaledTextureHeight,
                                         nme::display3D::Context3DTextureFormat::BGRA, true);
  // Cleared last: if the creation raises, the flag stays set and the next request tries again.
  _textureDimensionsInvalid = false;
}

void Filter3DTaskBase::updateProgram3D(const ProxyPtr& stage3DProxy) {
  if (_program3D) _program3D->dispose();
  _program3D = rt::deref(rt::deref(stage3DProxy).get_context3D()).createProgram();
  const bool high = Q3D::GL_ES_FRAGMENT_PRECISION_HIGH;
  auto vertex = AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, getVertexCode(), high);
  // In the base class getFragmentCode raises here, after the program was created; the flag is then
  // still set, and a later attempt disposes that program before making another.
  auto fragment = AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT, getFragmentCode(), high);
  _program3D->upload(vertex, fragment);
  _program3DInvalid = false;
}

// No matrix is applied, so the quad's vertices must already be in clip space.
std::string Filter3DTaskBase::getVertexCode() { return "mov op, va0\nmov v0, va1\n"; }

// Reached through updateProgram3D when a derived task overrides neither that method nor this one.
std::string Filter3DTaskBase::getFragmentCode() { errors::AbstractMethodError::raise(); }

void Filter3DTaskBase::dispose() {
  if (_mainInputTexture) _mainInputTexture->dispose();
  if (_program3D) _program3D->dispose();
}

QN_REGISTER_CLASS(Filter3DTaskBase, "q3d.filters.tasks.Filter3DTaskBase", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Filter3DTaskBase;
  c.ctor<bool>(rt::declared);
  c.prop("textureScale", &T::get_textureScale, &T::set_textureScale);
  c.prop("target", &T::get_target, &T::set_target);
  c.prop("textureWidth", &T::get_textureWidth, &T::set_textureWidth);
  c.prop("textureHeight", &T::get_textureHeight, &T::set_textureHeight);
  c.prop("requireDepthRender", &T::get_requireDepthRender);
  c.field("_mainInputTexture", &T::_mainInputTexture);
  c.field("_scaledTextureWidth", &T::_scaledTextureWidth);
  c.field("_scaledTextureHeight", &T::_scaledTextureHeight);
  c.field("_textureWidth", &T::_textureWidth);
  c.field("_textureHeight", &T::_textureHeight);
  c.field("_textureDimensionsInvalid", &T::_textureDimensionsInvalid);
  c.field("_program3DInvalid", &T::_program3DInvalid);
  c.field("_program3D", &T::_program3D, rt::notNull);
  c.field("_target", &T::_target);
  c.field("_requireDepthRender", &T::_requireDepthRender);
  c.field("_textureScale", &T::_textureScale);
  c.method("getMainInputTexture", &T::getMainInputTexture);
  c.method("getProgram3D", &T::getProgram3D);
  c.method("invalidateProgram3D", &T::invalidateProgram3D);
  c.method("updateTextures", &T::updateTextures);
  c.method("updateProgram3D", &T::updateProgram3D);
  c.method("getVertexCode", &T::getVertexCode);
  c.method("getFragmentCode", &T::getFragmentCode);
  c.method("activate", &T::activate);
  c.method("deactivate", &T::deactivate);
  c.method("dispose", &T::dispose);
}

}  // namespace q3d::filters::tasks
